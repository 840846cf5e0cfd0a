{******************************************************************************}
{                                                                              }
{  Acme Geometry Library                                                       }
{  Copyright (c) 2019-2024 Acme Software. All rights reserved.                 }
{                                                                              }
{******************************************************************************}

/// <summary>Polygons with any number of vertices.</summary>
unit Acme.Geometry.Polygons;

{$I Acme.inc}

interface

uses
  System.SysUtils,
  System.Classes,
  System.Math,
  Acme.Geometry.Types,
  Acme.Geometry.Shapes;

type
  /// <summary>A closed polygon given by its vertices.</summary>
  /// <remarks>
  ///   <para>
  ///   The vertices are reached through the default array property
  ///   <see cref="Vertices"/>, so <c>Polygon[2]</c> is the third vertex.
  ///   </para>
  ///   <para>
  ///   The polygon closes by itself: the last vertex is joined to the first.
  ///   A polygon needs at least three vertices to have an area.
  ///   </para>
  /// </remarks>
  /// <example>
  ///   <code>
  ///   Triangle := TPolygon.Create('triangle', [
  ///     TGeoPoint.Create(0, 0), TGeoPoint.Create(4, 0), TGeoPoint.Create(0, 3)]);
  ///   try
  ///     Writeln(Triangle.Area:0:1);  // 6.0
  ///   finally
  ///     Triangle.Free;
  ///   end;
  ///   </code>
  /// </example>
  TPolygon = class(TShape)
  private
    FPoints: TArray<TGeoPoint>;
    FCount: Integer;
{$IFDEF ACME_FEATURE_BOUNDS_CACHE}
    FBoundsValid: Boolean;
    FBoundsCache: TGeoRect;
{$ENDIF}
    function GetVertex(Index: Integer): TGeoPoint;
    procedure SetVertex(Index: Integer; const Value: TGeoPoint);
    function GetExtent(Index: Integer): Double;
    procedure CheckIndex(Index: Integer); inline;
    procedure Grow;
  protected
    function GetKind: TShapeKind; override;
    procedure Changed; override;
    /// <summary>Moves every vertex together with the origin.</summary>
    procedure DoMove(const Delta: TGeoPoint); override;
  public
    /// <summary>Creates an empty polygon.</summary>
    /// <param name="AName">Name of the new polygon.</param>
    constructor Create(const AName: string); overload; override;
    /// <summary>Creates a polygon from a list of vertices.</summary>
    /// <param name="AName">Name of the new polygon.</param>
    /// <param name="APoints">The vertices, in order around the outline.</param>
    constructor Create(const AName: string; const APoints: array of TGeoPoint); overload;
    procedure Assign(Source: TPersistent); override;
    /// <summary>Appends a vertex given by its coordinates.</summary>
    /// <param name="X">Horizontal coordinate.</param>
    /// <param name="Y">Vertical coordinate.</param>
    /// <returns>The index of the new vertex.</returns>
    function Add(X, Y: Double): Integer; overload;
    /// <summary>Appends a vertex.</summary>
    /// <param name="P">The new vertex.</param>
    /// <returns>The index of the new vertex.</returns>
    /// <exception cref="EGeometryError">
    ///   The polygon already holds <see cref="MaxPolygonVertices"/> vertices.
    /// </exception>
    function Add(const P: TGeoPoint): Integer; overload;
    /// <summary>Appends several vertices.</summary>
    /// <param name="APoints">The vertices to append, in order.</param>
    procedure AddRange(const APoints: array of TGeoPoint);
    /// <summary>Removes one vertex.</summary>
    /// <param name="Index">Index of the vertex to remove.</param>
    /// <exception cref="EVertexIndexError">The index is out of range.</exception>
    procedure Delete(Index: Integer);
    /// <summary>Removes all vertices.</sumary>
    procedure Clear;
    /// <summary>Returns the enclosed area.</summary>
    /// <remarks>
    ///   The result is only meaningful for simple polygons, whose edges do not
    ///   cross. See also <see cref="SignedArea"/>.
    /// </remarks>
    function Area: Double; override;
    /// <summary>Returns the area with a sign that tells the orientation.</summary>
    /// <returns>
    ///   A positive value when the vertices run clockwise on the screen, a
    ///   negative one when they run counter-clockwise.
    /// </returns>
    function SignedArea: Double;
    function Perimeter: Double; override;
    function Bounds: TGeoRect; override;
    /// <summary>Resizes the polygon around its centroid.</summary>
    /// <param name="Factor">The scale factor; its sign is ignored.</param>
    procedure Scale(Factor: Double); override;
    /// <summary>Tells whether a point lies inside the polygon.</summary>
    /// <param name="P">The point to test.</param>
    /// <returns>True when the point is inside; points on an edge may go either way.</returns>
    function Contains(const P: TGeoPoint): Boolean;
    /// <summary>Tells whether the polygon is convex.</summary>
    function IsConvex: Boolean;
    /// <summary>Returns the average of the vertices.</summary>
    function Centroid: TGeoPoint;
    /// <summary>The number of vertices.</summary>
    property Count: Integer read FCount;
    /// <summary>The vertices of the polygon.</summary>
    /// <param name="Index">Index of the vertex, from 0 to <see cref="Count"/> - 1.</param>
    /// <exception cref="EVertexIndexError">The index is out of range.</exception>
    property Vertices[Index: Integer]: TGeoPoint read GetVertex write SetVertex; default;
    /// <summary>The smallest horizontal coordinate of any vertex.</summary>
    property MinX: Double index 0 read GetExtent;
    /// <summary>The smallest vertical coordinate of any vertex.</summary>
    property MinY: Double index 1 read GetExtent;
    /// <summary>The largest horizontal coordinate of any vertex.</summary>
    property MaxX: Double index 2 read GetExtent;
    /// <summary>The largest vertical coordinate of any vertex.</summary>
    property MaxY: Double index 3 read GetExtent;
  end;

  /// <summary>A polygon whose sides and angles are all equal.</summary>
  /// <seealso cref="TPolygon"/>
  TRegularPolygon = class(TPolygon)
  private
    FSides: Integer;
    FRadius: Double;
  public
    /// <summary>Creates a regular polygon around a center.</summary>
    /// <param name="ACenter">Center of the circumscribed circle.</param>
    /// <param name="ASides">Number of sides, at least 3.</param>
    /// <param name="ARadius">Radius of the circumscribed circle.</param>
    /// <exception cref="EGeometryError">
    ///   <paramref name="ASides"/> is less than 3 or <paramref name="ARadius"/>
    ///   is negative.
    /// </exception>
    constructor Create(const ACenter: TGeoPoint; ASides: Integer; ARadius: Double); overload;
    /// <summary>Returns the interior angle at each vertex, in degrees.</summary>
    function InteriorAngle: Double;
    /// <summary>The number of sides.</summary>
    property Sides: Integer read FSides;
    /// <summary>The radius of the circumscribed circle.</summary>
    property Radius: Double read FRadius;
  end;

implementation

{ TPolygon }

constructor TPolygon.Create(const AName: string);
begin
  inherited Create(AName);
end;

constructor TPolygon.Create(const AName: string; const APoints: array of TGeoPoint);
begin
  Create(AName);
  AddRange(APoints);
end;

procedure TPolygon.Assign(Source: TPersistent);
begin
  if Source is TPolygon then
  begin
    BeginUpdate;
    try
      inherited Assign(Source);
      FPoints := Copy(TPolygon(Source).FPoints, 0, TPolygon(Source).FCount);
      FCount := TPolygon(Source).FCount;
      Changed;
    finally
      EndUpdate;
    end;
  end
  else
    inherited Assign(Source);
end;

function TPolygon.GetKind: TShapeKind;
begin
  Result := skPolygon;
end;

procedure TPolygon.Changed;
begin
{$IFDEF ACME_FEATURE_BOUNDS_CACHE}
  FBoundsValid := False;
{$ENDIF}
  inherited Changed;
end;

procedure TPolygon.CheckIndex(Index: Integer);
begin
  if (Index < 0) or (Index >= FCount) then
    raise EVertexIndexError.Create(Index, FCount);
end;

procedure TPolygon.Grow;
begin
  SetLength(FPoints, Max(4, Length(FPoints) * 2));
end;

function TPolygon.GetVertex(Index: Integer): TGeoPoint;
begin
  CheckIndex(Index);
  Result := FPoints[Index];
end;

procedure TPolygon.SetVertex(Index: Integer; const Value: TGeoPoint);
begin
  CheckIndex(Index);
  FPoints[Index] := Value;
  Changed;
end;

function TPolygon.GetExtent(Index: Integer): Double;
var
  R: TGeoRect;
begin
  R := Bounds;
  Result := R.Coords[Index];
end;

procedure TPolygon.DoMove(const Delta: TGeoPoint);
var
  I: Integer;
begin
  for I := 0 to FCount - 1 do
    FPoints[I] := FPoints[I] + Delta;
  inherited DoMove(Delta);
end;

function TPolygon.Add(X, Y: Double): Integer;
begin
  Result := Add(TGeoPoint.Create(X, Y));
end;

function TPolygon.Add(const P: TGeoPoint): Integer;
begin
  if FCount >= MaxPolygonVertices then
    raise EGeometryError.CreateFmt('Polygon "%s" is full', [Name]);
  if FCount = Length(FPoints) then
    Grow;
  FPoints[FCount] := P;
  Result := FCount;
  Inc(FCount);
  Changed;
end;

procedure TPolygon.AddRange(const APoints: array of TGeoPoint);
var
  P: TGeoPoint;
begin
  BeginUpdate;
  try
    for P in APoints do
      Add(P);
  finally
    EndUpdate;
  end;
end;

procedure TPolygon.Delete(Index: Integer);
var
  I: Integer;
begin
  CheckIndex(Index);
  for I := Index to FCount - 2 do
    FPoints[I] := FPoints[I + 1];
  Dec(FCount);
  Changed;
end;

procedure TPolygon.Clear;
begin
  FPoints := nil;
  FCount := 0;
  Changed;
end;

function TPolygon.SignedArea: Double;
var
  I, J: Integer;
begin
  Result := 0;
  if FCount < 3 then
    Exit;
  J := FCount - 1;
  for I := 0 to FCount - 1 do
  begin
    Result := Result + (FPoints[J].X + FPoints[I].X) * (FPoints[J].Y - FPoints[I].Y);
    J := I;
  end;
  Result := Result / 2;
end;

function TPolygon.Area: Double;
begin
  Result := Abs(SignedArea);
end;

function TPolygon.Perimeter: Double;
{$IFNDEF ACME_HAS_INLINE_VARS}
var
  I: Integer;
{$ENDIF}
begin
  Result := 0;
  if FCount < 2 then
    Exit;
{$IFDEF ACME_HAS_INLINE_VARS}
  for var I := 1 to FCount - 1 do
{$ELSE}
  for I := 1 to FCount - 1 do
{$ENDIF}
    Result := Result + FPoints[I - 1].Distance(FPoints[I]);
  Result := Result + FPoints[FCount - 1].Distance(FPoints[0]);
end;

function TPolygon.Bounds: TGeoRect;
var
  I: Integer;
begin
{$IFDEF ACME_FEATURE_BOUNDS_CACHE}
  if FBoundsValid then
    Exit(FBoundsCache);
{$ENDIF}
  if FCount = 0 then
    Result := TGeoRect.FromPoints(Origin, Origin)
  else
  begin
    Result := TGeoRect.FromPoints(FPoints[0], FPoints[0]);
    for I := 1 to FCount - 1 do
      Result.Include(FPoints[I]);
  end;
{$IFDEF ACME_FEATURE_BOUNDS_CACHE}
  FBoundsCache := Result;
  FBoundsValid := True;
{$ENDIF}
end;

procedure TPolygon.Scale(Factor: Double);
var
  C: TGeoPoint;
  I: Integer;
begin
  C := Centroid;
  Factor := Abs(Factor);
  for I := 0 to FCount - 1 do
    FPoints[I] := C + (FPoints[I] - C) * Factor;
  Changed;
end;

function TPolygon.Contains(const P: TGeoPoint): Boolean;
var
  I, J: Integer;
  A, B: TGeoPoint;
begin
  Result := False;
  if FCount < 3 then
    Exit;
  J := FCount - 1;
  for I := 0 to FCount - 1 do
  begin
    A := FPoints[I];
    B := FPoints[J];
    if ((A.Y > P.Y) <> (B.Y > P.Y)) and
       (P.X < (B.X - A.X) * (P.Y - A.Y) / (B.Y - A.Y) + A.X) then
      Result := not Result;
    J := I;
  end;
end;

function TPolygon.IsConvex: Boolean;
var
  I: Integer;
  A, B, C: TGeoPoint;
  Cross: Double;
  Sign: TValueSign;
begin
  Result := FCount >= 3;
  if not Result then
    Exit;
  Sign := ZeroValue;
  for I := 0 to FCount - 1 do
  begin
    A := FPoints[I];
    B := FPoints[(I + 1) mod FCount];
    C := FPoints[(I + 2) mod FCount];
    Cross := (B.X - A.X) * (C.Y - B.Y) - (B.Y - A.Y) * (C.X - B.X);
    if SameCoord(Cross, 0) then
      Continue;
    if Sign = ZeroValue then
      Sign := System.Math.Sign(Cross)
    else if Sign <> System.Math.Sign(Cross) then
      Exit(False);
  end;
end;

function TPolygon.Centroid: TGeoPoint;
var
  I: Integer;
begin
  Result := TGeoPoint.Origin;
  if FCount = 0 then
    Exit;
  for I := 0 to FCount - 1 do
    Result := Result + FPoints[I];
  Result := Result * (1 / FCount);
end;

{ TRegularPolygon }

constructor TRegularPolygon.Create(const ACenter: TGeoPoint; ASides: Integer; ARadius: Double);
var
  I: Integer;
  Angle: Double;
begin
  if ASides < 3 then
    raise EGeometryError.CreateRes(@SDegeneratePolygon);
  if ARadius < 0 then
    raise EGeometryError.CreateResFmt(@SNegativeSize, [ARadius]);
  inherited Create(Format('%d-gon', [ASides]));
  FSides := ASides;
  FRadius := ARadius;
  BeginUpdate;
  try
    for I := 0 to ASides - 1 do
    begin
      Angle := 2 * Pi * I / ASides;
      Add(ACenter.X + ARadius * Cos(Angle), ACenter.Y + ARadius * Sin(Angle));
    end;
  finally
    EndUpdate;
  end;
end;

function TRegularPolygon.InteriorAngle: Double;
begin
  Result := (FSides - 2) * 180 / FSides;
end;

initialization
  RegisterShapeClass(skPolygon, TPolygon);

end.
