{******************************************************************************}
{                                                                              }
{  Acme Geometry Library                                                       }
{  Copyright (c) 2019-2024 Acme Software. All rights reserved.                 }
{                                                                              }
{******************************************************************************}

/// <summary>
///   The shape interface, the abstract shape class and the simple shapes
///   (circle, rectangle and square).
/// </summary>
unit Acme.Geometry.Shapes;

{$I Acme.inc}

interface

uses
  System.SysUtils,
  System.Classes,
  Acme.Geometry.Types;

type
  TShape = class;

  /// <summary>Notifies that a shape has changed its geometry.</summary>
  /// <param name="Sender">The shape that changed.</param>
  TShapeChangeEvent = procedure(Sender: TShape) of object;

  /// <summary>Common contract of every shape.</summary>
  /// <remarks>
  ///   Shapes that are handed out through this interface are not reference
  ///   counted; their owner frees them. See <see cref="TShape"/>.
  /// </remarks>
  IShape = interface
    ['{6B1C2E4A-8F0D-4A57-9E3B-2C71D5A0F913}']
    function GetKind: TShapeKind;
    function GetName: string;
    /// <summary>Returns the area enclosed by the shape.</summary>
    function Area: Double;
    /// <summary>Returns the length of the outline of the shape.</summary>
    function Perimeter: Double;
    /// <summary>Returns the bounding box of the shape.</summary>
    function Bounds: TGeoRect;
    /// <summary>The kind of the shape.</summary>
    property Kind: TShapeKind read GetKind;
    /// <summary>The name of the shape.</summary>
    property Name: string read GetName;
  end;

  /// <summary>Abstract base class of all shapes.</summary>
  /// <remarks>
  ///   <para>
  ///   A shape has a name, an origin and a line join style. Descendants
  ///   implement the geometry: <see cref="Area"/>, <see cref="Perimeter"/>,
  ///   <see cref="Bounds"/> and <see cref="Scale"/>.
  ///   </para>
  ///   <para>
  ///   New shape classes are made known to <see cref="CreateShape"/> with
  ///   <see cref="RegisterShapeClass"/>.
  ///   </para>
  /// </remarks>
  TShape = class abstract(TInterfacedPersistent, IShape)
  private
    FName: string;
    FOrigin: TGeoPoint;
    FLineJoin: TLineJoin;
    FUpdateCount: Integer;
    FOnChange: TShapeChangeEvent;
    function GetName: string;
    procedure SetName(const Value: string);
  protected
    /// <summary>Returns the kind of the shape; see <see cref="Kind"/>.</summary>
    function GetKind: TShapeKind; virtual; abstract;
    /// <summary>
    ///   Called after every change of the geometry; fires
    ///   <see cref="OnChange"/> unless an update is in progress.
    /// </summary>
    procedure Changed; virtual;
    /// <summary>Moves the shape by a vector.</summary>
    /// <param name="Delta">The vector to move by.</param>
    /// <remarks>
    ///   All public move methods end here. Descendants that store points of
    ///   their own override it and call the inherited method.
    /// </remarks>
    procedure DoMove(const Delta: TGeoPoint); virtual;
  public
    /// <summary>Creates a shape at the origin.</summary>
    /// <param name="AName">Name of the new shape.</param>
    /// <remarks>
    ///   The constructor is virtual so that <see cref="CreateShape"/> can
    ///   create shapes through a class reference.
    /// </remarks>
    constructor Create(const AName: string); overload; virtual;
    /// <summary>Creates a shape at a given point.</summary>
    /// <param name="AName">Name of the new shape.</param>
    /// <param name="AOrigin">Origin of the new shape.</param>
    constructor Create(const AName: string; const AOrigin: TGeoPoint); overload;
    /// <summary>Copies name, origin and line join from another shape.</summary>
    /// <param name="Source">The shape to copy from.</param>
    procedure Assign(Source: TPersistent); override;
    /// <summary>Starts a batch of changes.</summary>
    /// <remarks>
    ///   Calls can be nested; <see cref="OnChange"/> fires once, at the
    ///   matching <see cref="EndUpdate"/>.
    /// </remarks>
    procedure BeginUpdate;
    /// <summary>Ends a batch of changes started with <see cref="BeginUpdate"/>.</summary>
    procedure EndUpdate;
    /// <summary>Returns the area enclosed by the shape.</summary>
    /// <returns>The area in square units, never negative.</returns>
    function Area: Double; virtual; abstract;
    /// <summary>Returns the length of the outline of the shape.</summary>
    function Perimeter: Double; virtual; abstract;
    /// <summary>Returns the bounding box of the shape.</summary>
    function Bounds: TGeoRect; virtual; abstract;
    /// <summary>Resizes the shape around its origin.</summary>
    /// <param name="Factor">
    ///   The scale factor; its sign is ignored, so shapes are never mirrored.
    /// </param>
    procedure Scale(Factor: Double); virtual; abstract;
    /// <summary>Moves the shape by two offsets.</summary>
    /// <param name="DX">Horizontal offset.</param>
    /// <param name="DY">Vertical offset.</param>
    /// <seealso cref="MoveTo"/>
    procedure MoveBy(DX, DY: Double); overload;
    /// <summary>Moves the shape by a vector.</summary>
    /// <param name="Delta">The vector to move by.</param>
    /// <example>
    ///   <code>
    ///   Shape.MoveBy(TGeoPoint.Create(10, 0));
    ///   </code>
    /// </example>
    procedure MoveBy(const Delta: TGeoPoint); overload;
    /// <summary>Moves the origin of the shape to a point.</summary>
    /// <param name="P">The new origin.</param>
    procedure MoveTo(const P: TGeoPoint);
{$IFDEF ACME_FEATURE_LEGACY_API}
    /// <summary>Moves the shape by two offsets.</summary>
    /// <remarks>Kept for code written against version 1 of the library.</remarks>
    procedure Move(DX, DY: Double); deprecated 'Use MoveBy instead';
{$ENDIF}
    /// <summary>Returns a one-line description of the shape.</summary>
    function Describe: string; virtual;
    /// <summary>Writes a text picture of the shape.</summary>
    /// <param name="Lines">The lines the picture is appended to.</param>
    /// <remarks>
    ///   Graphical output is done by <see cref="TShapeRenderer.Paint"/>; this
    ///   method only writes the description and the bounding box.
    /// </remarks>
    procedure Draw(Lines: TStrings); virtual;
    /// <summary>The kind of the shape.</summary>
    property Kind: TShapeKind read GetKind;
    /// <summary>The name of the shape, used in descriptions.</summary>
    property Name: string read GetName write SetName;
    /// <summary>The reference point of the shape.</summary>
    /// <remarks>Setting it moves the shape; see <see cref="MoveTo"/>.</remarks>
    property Origin: TGeoPoint read FOrigin write MoveTo;
    /// <summary>How the corners of the outline are joined.</summary>
    property LineJoin: TLineJoin read FLineJoin write FLineJoin default TLineJoin.Miter;
    /// <summary>Fires after the geometry of the shape has changed.</summary>
    property OnChange: TShapeChangeEvent read FOnChange write FOnChange;
  end;

  /// <summary>Class reference type of <see cref="TShape"/>.</summary>
  TShapeClass = class of TShape;

  /// <summary>A circle given by its center and radius.</summary>
  /// <remarks>The origin of a circle is its center.</remarks>
  TCircle = class(TShape)
  private
    FRadius: Double;
    procedure SetRadius(const Value: Double);
  protected
    function GetKind: TShapeKind; override;
  public
    /// <summary>Creates a unit circle at the origin.</summary>
    /// <param name="AName">Name of the new circle.</param>
    constructor Create(const AName: string); overload; override;
    /// <summary>Creates a circle from its center and radius.</summary>
    /// <param name="ACenter">Center of the circle.</param>
    /// <param name="ARadius">Radius of the circle.</param>
    /// <exception cref="EGeometryError"><paramref name="ARadius"/> is negative.</exception>
    constructor Create(const ACenter: TGeoPoint; ARadius: Double); overload;
    procedure Assign(Source: TPersistent); override;
    function Area: Double; override;
    function Perimeter: Double; override;
    function Bounds: TGeoRect; override;
    procedure Scale(Factor: Double); override;
    function Describe: string; override;
    /// <summary>The radius of the circle.</summary>
    /// <exception cref="EGeometryError">The new radius is negative.</exception>
    property Radius: Double read FRadius write SetRadius;
  end;

  /// <summary>An axis-aligned rectangle.</summary>
  /// <remarks>The origin of a rectangle is its top left corner.</remarks>
  TRectangle = class(TShape)
  private
    FSides: array[0..1] of Double;
    function GetSide(Index: Integer): Double;
  protected
    function GetKind: TShapeKind; override;
    /// <summary>Sets the width (index 0) or the height (index 1).</summary>
    /// <param name="Index">0 for the width, 1 for the height.</param>
    /// <param name="Value">The new length of the side.</param>
    procedure SetSide(Index: Integer; const Value: Double); virtual;
  public
    /// <summary>Creates a rectangle of size 1 x 1 at the origin.</summary>
    /// <param name="AName">Name of the new rectangle.</param>
    constructor Create(const AName: string); overload; override;
    /// <summary>Creates a rectangle from its corner and size.</summary>
    /// <param name="ATopLeft">Top left corner.</param>
    /// <param name="AWidth">Width of the rectangle.</param>
    /// <param name="AHeight">Height of the rectangle.</param>
    constructor Create(const ATopLeft: TGeoPoint; AWidth, AHeight: Double); overload;
    procedure Assign(Source: TPersistent); override;
    function Area: Double; override;
    function Perimeter: Double; override;
    function Bounds: TGeoRect; override;
    procedure Scale(Factor: Double); override;
    /// <summary>Tells whether width and height are equal.</summary>
    function IsSquare: Boolean;
    /// <summary>The horizontal size of the rectangle.</summary>
    property Width: Double index 0 read GetSide write SetSide;
    /// <summary>The vertical size of the rectangle.</summary>
    property Height: Double index 1 read GetSide write SetSide;
  end;

  /// <summary>A rectangle whose sides are always equal.</summary>
  TSquare = class(TRectangle)
  protected
    function GetKind: TShapeKind; override;
    /// <summary>Sets both sides, whatever the index.</summary>
    procedure SetSide(Index: Integer; const Value: Double); override;
  public
    /// <summary>Creates a square from its corner and side length.</summary>
    /// <param name="ATopLeft">Top left corner.</param>
    /// <param name="ASide">Length of each side.</param>
    constructor Create(const ATopLeft: TGeoPoint; ASide: Double); overload;
    /// <summary>The length of each side.</summary>
    property Side: Double index 0 read GetSide write SetSide;
  end;

/// <summary>Makes a shape class known to <see cref="CreateShape"/>.</summary>
/// <param name="Kind">The kind the class implements.</param>
/// <param name="AClass">The class; a later registration replaces an earlier one.</param>
procedure RegisterShapeClass(Kind: TShapeKind; AClass: TShapeClass);

/// <summary>Creates a shape of a registered kind.</summary>
/// <param name="Kind">The kind of shape to create.</param>
/// <param name="AName">Name of the new shape.</param>
/// <returns>A new shape; the caller owns it.</returns>
/// <exception cref="EGeometryError">No class is registered for the kind.</exception>
function CreateShape(Kind: TShapeKind; const AName: string): TShape;

implementation

var
  GShapeClasses: array[TShapeKind] of TShapeClass;

{ TShape }

constructor TShape.Create(const AName: string);
begin
  inherited Create;
  FName := AName;
  FLineJoin := TLineJoin.Miter;
end;

constructor TShape.Create(const AName: string; const AOrigin: TGeoPoint);
begin
  Create(AName);
  FOrigin := AOrigin;
end;

procedure TShape.Assign(Source: TPersistent);
var
  Other: TShape;
begin
  if Source is TShape then
  begin
    Other := TShape(Source);
    FName := Other.FName;
    FOrigin := Other.FOrigin;
    FLineJoin := Other.FLineJoin;
    Changed;
  end
  else
    inherited Assign(Source);
end;

procedure TShape.BeginUpdate;
begin
  Inc(FUpdateCount);
end;

procedure TShape.EndUpdate;
begin
  Assert(FUpdateCount > 0, 'EndUpdate without BeginUpdate');
  Dec(FUpdateCount);
  if FUpdateCount = 0 then
    Changed;
end;

procedure TShape.Changed;
begin
  if (FUpdateCount = 0) and Assigned(FOnChange) then
    FOnChange(Self);
end;

function TShape.GetName: string;
begin
  Result := FName;
end;

procedure TShape.SetName(const Value: string);
begin
  FName := Value;
end;

procedure TShape.DoMove(const Delta: TGeoPoint);
begin
  if (Delta.X = 0) and (Delta.Y = 0) then
    Exit;
  FOrigin := FOrigin + Delta;
  Changed;
end;

procedure TShape.MoveBy(DX, DY: Double);
begin
  DoMove(TGeoPoint.Create(DX, DY));
end;

procedure TShape.MoveBy(const Delta: TGeoPoint);
begin
  DoMove(Delta);
end;

procedure TShape.MoveTo(const P: TGeoPoint);
begin
  DoMove(P - FOrigin);
end;

{$IFDEF ACME_FEATURE_LEGACY_API}
procedure TShape.Move(DX, DY: Double);
begin
  MoveBy(DX, DY);
end;
{$ENDIF}

function TShape.Describe: string;
begin
  Result := Format('%s "%s" at (%g, %g)', [Kind.ToString, FName, FOrigin.X, FOrigin.Y]);
end;

procedure TShape.Draw(Lines: TStrings);
var
  R: TGeoRect;
begin
  R := Bounds;
  Lines.Add(Describe);
  Lines.Add(Format('  bounds: %g x %g, area %.3f', [R.Width, R.Height, Area]));
end;

{ TCircle }

constructor TCircle.Create(const AName: string);
begin
  inherited Create(AName);
  FRadius := 1;
end;

constructor TCircle.Create(const ACenter: TGeoPoint; ARadius: Double);
begin
  inherited Create('circle', ACenter);
  SetRadius(ARadius);
end;

procedure TCircle.Assign(Source: TPersistent);
begin
  inherited Assign(Source);
  if Source is TCircle then
    Radius := TCircle(Source).Radius;
end;

function TCircle.GetKind: TShapeKind;
begin
  Result := skCircle;
end;

procedure TCircle.SetRadius(const Value: Double);
begin
  if Value < 0 then
    raise EGeometryError.CreateResFmt(@SNegativeSize, [Value]);
  if not SameCoord(FRadius, Value) then
  begin
    FRadius := Value;
    Changed;
  end;
end;

function TCircle.Area: Double;
begin
  Result := Pi * Sqr(FRadius);
end;

function TCircle.Perimeter: Double;
begin
  Result := 2 * Pi * FRadius;
end;

function TCircle.Bounds: TGeoRect;
begin
  Result := TGeoRect.FromPoints(Origin.Offset(-FRadius, -FRadius),
    Origin.Offset(FRadius, FRadius));
end;

procedure TCircle.Scale(Factor: Double);
begin
  Radius := FRadius * Abs(Factor);
end;

function TCircle.Describe: string;
begin
  Result := inherited Describe + Format(', radius %g', [FRadius]);
end;

{ TRectangle }

constructor TRectangle.Create(const AName: string);
begin
  inherited Create(AName);
  FSides[0] := 1;
  FSides[1] := 1;
end;

constructor TRectangle.Create(const ATopLeft: TGeoPoint; AWidth, AHeight: Double);
begin
  inherited Create('rectangle', ATopLeft);
  BeginUpdate;
  try
    Width := AWidth;
    Height := AHeight;
  finally
    EndUpdate;
  end;
end;

procedure TRectangle.Assign(Source: TPersistent);
begin
  inherited Assign(Source);
  if Source is TRectangle then
  begin
    FSides[0] := TRectangle(Source).Width;
    FSides[1] := TRectangle(Source).Height;
  end;
end;

function TRectangle.GetKind: TShapeKind;
begin
  Result := skRectangle;
end;

function TRectangle.GetSide(Index: Integer): Double;
begin
  Result := FSides[Index];
end;

procedure TRectangle.SetSide(Index: Integer; const Value: Double);
begin
  if Value < 0 then
    raise EGeometryError.CreateResFmt(@SNegativeSize, [Value]);
  if not SameCoord(FSides[Index], Value) then
  begin
    FSides[Index] := Value;
    Changed;
  end;
end;

function TRectangle.Area: Double;
begin
  Result := Width * Height;
end;

function TRectangle.Perimeter: Double;
begin
  Result := 2 * (Width + Height);
end;

function TRectangle.Bounds: TGeoRect;
begin
  Result := TGeoRect.FromPoints(Origin, Origin.Offset(Width, Height));
end;

procedure TRectangle.Scale(Factor: Double);
begin
  BeginUpdate;
  try
    SetSide(0, Width * Abs(Factor));
    SetSide(1, Height * Abs(Factor));
  finally
    EndUpdate;
  end;
end;

function TRectangle.IsSquare: Boolean;
begin
  Result := SameCoord(Width, Height);
end;

{ TSquare }

constructor TSquare.Create(const ATopLeft: TGeoPoint; ASide: Double);
begin
  inherited Create(ATopLeft, ASide, ASide);
  Name := 'square';
end;

function TSquare.GetKind: TShapeKind;
begin
  Result := skSquare;
end;

procedure TSquare.SetSide(Index: Integer; const Value: Double);
begin
  BeginUpdate;
  try
    inherited SetSide(0, Value);
    inherited SetSide(1, Value);
  finally
    EndUpdate;
  end;
end;

{ Registry }

procedure RegisterShapeClass(Kind: TShapeKind; AClass: TShapeClass);
begin
  GShapeClasses[Kind] := AClass;
end;

function CreateShape(Kind: TShapeKind; const AName: string): TShape;
begin
  if GShapeClasses[Kind] = nil then
    raise EGeometryError.CreateRes(@SUnknownShapeKind);
  Result := GShapeClasses[Kind].Create(AName);
end;

initialization
  RegisterShapeClass(skCircle, TCircle);
  RegisterShapeClass(skRectangle, TRectangle);
  RegisterShapeClass(skSquare, TSquare);

end.
