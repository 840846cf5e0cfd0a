{******************************************************************************}
{                                                                              }
{  Acme Geometry Library                                                       }
{  Copyright (c) 2019-2024 Acme Software. All rights reserved.                 }
{                                                                              }
{******************************************************************************}

/// <summary>
///   Basic value types, constants and error classes shared by all units of
///   the Acme geometry library.
/// </summary>
unit Acme.Geometry.Types;

{$I Acme.inc}

interface

uses
  System.SysUtils,
  System.Math;

const
  /// <summary>Major version number of the geometry library.</summary>
  AcmeGeometryMajorVersion = 2;
  /// <summary>Minor version number of the geometry library.</summary>
  AcmeGeometryMinorVersion = 4;
  /// <summary>Version of the geometry library as display text.</summary>
  AcmeGeometryVersion = '2.4';
  /// <summary>
  ///   Tolerance used when two coordinates are compared for equality.
  /// </summary>
  /// <seealso cref="SameCoord"/>
  DefaultEpsilon: Double = 1E-9;
  /// <summary>Number of degrees in a full turn.</summary>
  FullTurnDegrees = 360;
  /// <summary>Factor that converts an angle in degrees into radians.</summary>
  DegToRadFactor: Double = Pi / 180;
{$IFDEF ACME_CHECKED}
  /// <summary>
  ///   Largest number of vertices a polygon may hold. Checked builds use a
  ///   small limit so that runaway loops are caught early.
  /// </summary>
  MaxPolygonVertices = 4096;
{$ELSE}
  /// <summary>Largest number of vertices a polygon may hold.</summary>
  MaxPolygonVertices = 65536;
{$ENDIF}

resourcestring
  /// <summary>Message for a negative radius, width or height.</summary>
  SNegativeSize = 'Size must not be negative (got %g)';
  /// <summary>Message of <see cref="EVertexIndexError"/>.</summary>
  SIndexOutOfRange = 'Vertex index %d out of range (0..%d)';
  SDegeneratePolygon = 'A polygon needs at least three vertices';
  SUnknownShapeKind = 'Unknown shape kind';

type
  /// <summary>
  ///   Raised when a geometric operation receives input it cannot work with.
  /// </summary>
  /// <remarks>
  ///   All exceptions raised by the library descend from this class, so a
  ///   single <c>except on E: EGeometryError do</c> handler catches them all.
  /// </remarks>
  EGeometryError = class(Exception);

  /// <summary>Raised when a vertex index lies outside the valid range.</summary>
  /// <seealso cref="EGeometryError"/>
  EVertexIndexError = class(EGeometryError)
  private
    FIndex: Integer;
  public
    /// <summary>Creates the error for an index that is out of range.</summary>
    /// <param name="AIndex">The index that was asked for.</param>
    /// <param name="ACount">The number of vertices that exist.</param>
    constructor Create(AIndex, ACount: Integer);
    /// <summary>The index that was out of range.</summary>
    property Index: Integer read FIndex;
  end;

  /// <summary>The kinds of shape the library knows.</summary>
  /// <remarks>
  ///   <para>The kind of a shape never changes after it has been created.</para>
  ///   <para><c>skUnknown</c> is only used as a parse result.</para>
  /// </remarks>
  TShapeKind = (skUnknown, skCircle, skRectangle, skSquare, skPolygon);

  /// <summary>A set of <see cref="TShapeKind"/> values.</summary>
  TShapeKinds = set of TShapeKind;

{$SCOPEDENUMS ON}
  /// <summary>How the outline of a shape is joined at its corners.</summary>
  TLineJoin = (Miter, Round, Bevel);
{$SCOPEDENUMS OFF}

  /// <summary>A point, or a vector, in the plane.</summary>
  /// <remarks>
  ///   Points are plain values: they are copied on assignment and need no
  ///   memory management.
  /// </remarks>
  TGeoPoint = record
    /// <summary>Horizontal coordinate.</summary>
    X: Double;
    /// <summary>Vertical coordinate; it grows downwards.</summary>
    Y: Double;
    /// <summary>Creates a point from its two coordinates.</summary>
    /// <param name="AX">Horizontal coordinate.</param>
    /// <param name="AY">Vertical coordinate.</param>
    constructor Create(AX, AY: Double);
    /// <summary>Returns the euclidean distance to another point.</summary>
    /// <param name="Other">The point to measure to.</param>
    /// <returns>The distance, never negative.</returns>
    function Distance(const Other: TGeoPoint): Double;
    /// <summary>Returns the length of the point taken as a vector.</summary>
    function Length: Double;
    /// <summary>Returns the point moved by two offsets.</summary>
    /// <param name="DX">Horizontal offset.</param>
    /// <param name="DY">Vertical offset.</param>
    function Offset(DX, DY: Double): TGeoPoint; overload;
    /// <summary>Returns the point moved by a vector.</summary>
    /// <param name="Delta">The vector to add.</param>
    function Offset(const Delta: TGeoPoint): TGeoPoint; overload;
    /// <summary>Returns the point (0, 0).</summary>
    class function Origin: TGeoPoint; static;
    class operator Add(const A, B: TGeoPoint): TGeoPoint;
    class operator Subtract(const A, B: TGeoPoint): TGeoPoint;
    class operator Multiply(const A: TGeoPoint; Factor: Double): TGeoPoint;
    /// <summary>
    ///   Compares two points with the tolerance <see cref="DefaultEpsilon"/>.
    /// </summary>
    class operator Equal(const A, B: TGeoPoint): Boolean;
    class operator NotEqual(const A, B: TGeoPoint): Boolean;
  end;

  /// <summary>Pointer to a <see cref="TGeoPoint"/>.</summary>
  PGeoPoint = ^TGeoPoint;

  /// <summary>An axis-aligned rectangle, used for bounding boxes.</summary>
  /// <remarks>
  ///   The edges, the two corners and the coordinate array are three views of
  ///   the same memory:
  ///   <code>
  ///   R.Left := 1;
  ///   Assert(R.TopLeft.X = 1);
  ///   Assert(R.Coords[0] = 1);
  ///   </code>
  /// </remarks>
  TGeoRect = record
    /// <summary>Width of the rectangle.</summary>
    function Width: Double;
    /// <summary>Height of the rectangle.</summary>
    function Height: Double;
    /// <summary>Tells whether a point lies inside or on the rectangle.</summary>
    /// <param name="P">The point to test.</param>
    function Contains(const P: TGeoPoint): Boolean;
    /// <summary>Tells whether the rectangle has no area.</summary>
    function IsEmpty: Boolean;
    /// <summary>Grows the rectangle so that it contains a point.</summary>
    /// <param name="P">The point to take in.</param>
    procedure Include(const P: TGeoPoint);
    /// <summary>Returns the smallest rectangle holding two points.</summary>
    /// <param name="A">One corner.</param>
    /// <param name="B">The opposite corner.</param>
    class function FromPoints(const A, B: TGeoPoint): TGeoRect; static;
  case Integer of
    0: (Left, Top, Right, Bottom: Double);
    1: (TopLeft, BottomRight: TGeoPoint);
    2: (Coords: array[0..3] of Double);
  end;

  /// <summary>Adds text conversion to <see cref="TShapeKind"/>.</summary>
  TShapeKindHelper = record helper for TShapeKind
    /// <summary>Returns the lower-case name of the kind.</summary>
    function ToString: string;
    /// <summary>Finds a kind by its name.</summary>
    /// <param name="S">The name, in any letter case.</param>
    /// <exception cref="EGeometryError">No kind has that name.</exception>
    class function Parse(const S: string): TShapeKind; static;
  end;

const
  /// <summary>Display names of the shape kinds.</summary>
  ShapeKindNames: array[TShapeKind] of string = (
    'unknown', 'circle', 'rectangle', 'square', 'polygon');

  /// <summary>The kinds whose outline has corners.</summary>
  CorneredKinds: TShapeKinds = [skRectangle, skSquare, skPolygon];

/// <summary>Compares two coordinates with a tolerance.</summary>
/// <param name="A">First value.</param>
/// <param name="B">Second value.</param>
/// <param name="Epsilon">
///   Largest difference that still counts as equal; 0 selects
///   <see cref="DefaultEpsilon"/>.
/// </param>
/// <returns>True when the values differ by no more than the tolerance.</returns>
function SameCoord(A, B: Double; Epsilon: Double = 0): Boolean;

/// <summary>Converts an angle from degrees into radians.</summary>
/// <param name="Degrees">The angle in degrees.</param>
function DegreesToRadians(Degrees: Double): Double; inline;

implementation

{ EVertexIndexError }

constructor EVertexIndexError.Create(AIndex, ACount: Integer);
begin
  inherited CreateResFmt(@SIndexOutOfRange, [AIndex, ACount - 1]);
  FIndex := AIndex;
end;

{ TGeoPoint }

constructor TGeoPoint.Create(AX, AY: Double);
begin
  X := AX;
  Y := AY;
end;

function TGeoPoint.Distance(const Other: TGeoPoint): Double;
begin
  Result := Hypot(Other.X - X, Other.Y - Y);
end;

function TGeoPoint.Length: Double;
begin
  Result := Hypot(X, Y);
end;

function TGeoPoint.Offset(DX, DY: Double): TGeoPoint;
begin
  Result.X := X + DX;
  Result.Y := Y + DY;
end;

function TGeoPoint.Offset(const Delta: TGeoPoint): TGeoPoint;
begin
  Result := Offset(Delta.X, Delta.Y);
end;

class function TGeoPoint.Origin: TGeoPoint;
begin
  Result.X := 0;
  Result.Y := 0;
end;

class operator TGeoPoint.Add(const A, B: TGeoPoint): TGeoPoint;
begin
  Result.X := A.X + B.X;
  Result.Y := A.Y + B.Y;
end;

class operator TGeoPoint.Subtract(const A, B: TGeoPoint): TGeoPoint;
begin
  Result.X := A.X - B.X;
  Result.Y := A.Y - B.Y;
end;

class operator TGeoPoint.Multiply(const A: TGeoPoint; Factor: Double): TGeoPoint;
begin
  Result.X := A.X * Factor;
  Result.Y := A.Y * Factor;
end;

class operator TGeoPoint.Equal(const A, B: TGeoPoint): Boolean;
begin
  Result := SameCoord(A.X, B.X) and SameCoord(A.Y, B.Y);
end;

class operator TGeoPoint.NotEqual(const A, B: TGeoPoint): Boolean;
begin
  Result := not (A = B);
end;

{ TGeoRect }

function TGeoRect.Width: Double;
begin
  Result := Right - Left;
end;

function TGeoRect.Height: Double;
begin
  Result := Bottom - Top;
end;

function TGeoRect.Contains(const P: TGeoPoint): Boolean;
begin
  Result := (P.X >= Left) and (P.X <= Right) and (P.Y >= Top) and (P.Y <= Bottom);
end;

function TGeoRect.IsEmpty: Boolean;
begin
  Result := (Right <= Left) or (Bottom <= Top);
end;

procedure TGeoRect.Include(const P: TGeoPoint);
begin
  Left := Min(Left, P.X);
  Top := Min(Top, P.Y);
  Right := Max(Right, P.X);
  Bottom := Max(Bottom, P.Y);
end;

class function TGeoRect.FromPoints(const A, B: TGeoPoint): TGeoRect;
begin
  Result.Left := Min(A.X, B.X);
  Result.Top := Min(A.Y, B.Y);
  Result.Right := Max(A.X, B.X);
  Result.Bottom := Max(A.Y, B.Y);
end;

{ TShapeKindHelper }

function TShapeKindHelper.ToString: string;
begin
  Result := ShapeKindNames[Self];
end;

class function TShapeKindHelper.Parse(const S: string): TShapeKind;
var
  Kind: TShapeKind;
begin
  for Kind := Low(TShapeKind) to High(TShapeKind) do
    if SameText(ShapeKindNames[Kind], S) then
      Exit(Kind);
  raise EGeometryError.CreateRes(@SUnknownShapeKind);
end;

{ Routines }

function SameCoord(A, B: Double; Epsilon: Double): Boolean;
begin
  if Epsilon = 0 then
    Epsilon := DefaultEpsilon;
  Result := Abs(A - B) <= Epsilon;
end;

function DegreesToRadians(Degrees: Double): Double;
begin
  Result := Degrees * DegToRadFactor;
end;

end.
