{******************************************************************************}
{                                                                              }
{  Acme Geometry Library                                                       }
{  Copyright (c) 2019-2024 Acme Software. All rights reserved.                 }
{                                                                              }
{******************************************************************************}

/// <summary>Text output of coordinates, shapes and transformations.</summary>
/// <remarks>
///   All routines of this unit format numbers with
///   <see cref="GeometryFormatSettings"/>, so their output does not depend on
///   the locale of the user.
/// </remarks>
unit Acme.Geometry.Formatting;

{$I Acme.inc}

interface

uses
  System.SysUtils,
  System.Classes,
  Acme.Geometry.Types,
  Acme.Geometry.Shapes,
  Acme.Geometry.Transforms;

type
  /// <summary>How coordinates are written.</summary>
  TCoordStyle = (
    /// <summary>Up to six significant digits.</summary>
    csShort,
    /// <summary>Three digits after the decimal point.</summary>
    csFixed,
    /// <summary>Exponent notation.</summary>
    csScientific);

  /// <summary>Adds text output to <see cref="TShape"/>.</summary>
  TShapeHelper = class helper for TShape
  public
    /// <summary>Returns the kind, the name and the origin of the shape.</summary>
    /// <param name="Style">How the coordinates are written.</param>
    function ToDisplayString(Style: TCoordStyle = csShort): string;
{$IFDEF ACME_FEATURE_SERIALIZATION}
    /// <summary>Returns the shape as a JSON object.</summary>
    /// <remarks>
    ///   The object has the members <c>kind</c>, <c>name</c>, <c>x</c>,
    ///   <c>y</c>, <c>area</c> and <c>perimeter</c>.
    /// </remarks>
    function ToJson: string;
{$ENDIF}
  end;

var
  /// <summary>Locale-independent format settings used by this unit.</summary>
  GeometryFormatSettings: TFormatSettings;

/// <summary>Formats one coordinate.</summary>
/// <param name="Value">The coordinate.</param>
/// <param name="Style">How the number is written.</param>
function FormatCoord(Value: Double; Style: TCoordStyle = csShort): string;

/// <summary>Formats a point as <c>(x, y)</c>.</summary>
/// <param name="P">The point.</param>
/// <param name="Style">How the coordinates are written.</param>
function FormatPoint(const P: TGeoPoint; Style: TCoordStyle = csShort): string;

/// <summary>Formats a rectangle by its two corners.</summary>
/// <param name="R">The rectangle.</param>
function FormatRect(const R: TGeoRect): string;

/// <summary>Formats the six entries of a transformation.</summary>
/// <param name="M">The transformation.</param>
function FormatMatrix(const M: TMatrix2D): string;

{$IF Defined(DEBUG)}
/// <summary>Writes everything known about a shape, for debugging.</summary>
/// <param name="Shape">The shape to dump.</param>
/// <param name="Lines">The lines the dump is appended to.</param>
procedure DumpShape(Shape: TShape; Lines: TStrings);
{$IFEND}

implementation

function FormatCoord(Value: Double; Style: TCoordStyle): string;
begin
  case Style of
    csShort:
      Result := FloatToStrF(Value, ffGeneral, 6, 0, GeometryFormatSettings);
    csFixed:
      Result := FloatToStrF(Value, ffFixed, 15, 3, GeometryFormatSettings);
    csScientific:
      Result := FloatToStrF(Value, ffExponent, 8, 2, GeometryFormatSettings);
  else
    Result := FloatToStr(Value, GeometryFormatSettings);
  end;
end;

function FormatPoint(const P: TGeoPoint; Style: TCoordStyle): string;
begin
  Result := '(' + FormatCoord(P.X, Style) + ', ' + FormatCoord(P.Y, Style) + ')';
end;

function FormatRect(const R: TGeoRect): string;
begin
  Result := '[' + FormatPoint(R.TopLeft) + ' - ' + FormatPoint(R.BottomRight) + ']';
end;

function FormatMatrix(const M: TMatrix2D): string;
begin
  Result := Format('[%s %s | %s %s | %s %s]', [
    FormatCoord(M.M11), FormatCoord(M.M12),
    FormatCoord(M.M21), FormatCoord(M.M22),
    FormatCoord(M.DX), FormatCoord(M.DY)]);
end;

{$IF Defined(DEBUG)}
procedure DumpShape(Shape: TShape; Lines: TStrings);
begin
  Lines.Add(Format('%s (%s)', [Shape.ToDisplayString(csFixed), Shape.ClassName]));
  Lines.Add('  bounds:    ' + FormatRect(Shape.Bounds));
  Lines.Add('  area:      ' + FormatCoord(Shape.Area, csFixed));
  Lines.Add('  perimeter: ' + FormatCoord(Shape.Perimeter, csFixed));
end;
{$IFEND}

{ TShapeHelper }

function TShapeHelper.ToDisplayString(Style: TCoordStyle): string;
begin
  Result := Format('%s "%s" at %s', [Kind.ToString, Name, FormatPoint(Origin, Style)]);
end;

{$IFDEF ACME_FEATURE_SERIALIZATION}
function TShapeHelper.ToJson: string;

  function Quote(const S: string): string;
  begin
    Result := '"' + StringReplace(StringReplace(S, '\', '\\', [rfReplaceAll]),
      '"', '\"', [rfReplaceAll]) + '"';
  end;

begin
  Result := Format('{"kind":%s,"name":%s,"x":%s,"y":%s,"area":%s,"perimeter":%s}', [
    Quote(Kind.ToString), Quote(Name),
    FormatCoord(Origin.X), FormatCoord(Origin.Y),
    FormatCoord(Area), FormatCoord(Perimeter)]);
end;
{$ENDIF}

initialization
  GeometryFormatSettings := TFormatSettings.Invariant;

end.
