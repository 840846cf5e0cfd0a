{******************************************************************************}
{                                                                              }
{  Acme Geometry Library                                                       }
{  Copyright (c) 2019-2024 Acme Software. All rights reserved.                 }
{                                                                              }
{******************************************************************************}

/// <summary>Affine transformations of points and polygons.</summary>
unit Acme.Geometry.Transforms;

{$I Acme.inc}

interface

uses
  System.SysUtils,
  System.Math,
  Acme.Geometry.Types,
  Acme.Geometry.Shapes,
  Acme.Geometry.Polygons;

resourcestring
  SSingularMatrix = 'The matrix cannot be inverted';

type
  /// <summary>An affine transformation of the plane.</summary>
  /// <remarks>
  ///   <para>
  ///   Points are row vectors: a point (x, y) becomes
  ///   (x * M11 + y * M21 + DX, x * M12 + y * M22 + DY).
  ///   </para>
  ///   <para>
  ///   The product <c>A * B</c> applies <c>A</c> first and then <c>B</c>, so
  ///   a rotation around a point is written as
  ///   <c>Translation(-X, -Y) * Rotation(Angle) * Translation(X, Y)</c>.
  ///   </para>
  /// </remarks>
  TMatrix2D = record
  public
    /// <summary>First row, first column.</summary>
    M11: Double;
    /// <summary>First row, second column.</summary>
    M12: Double;
    /// <summary>Second row, first column.</summary>
    M21: Double;
    /// <summary>Second row, second column.</summary>
    M22: Double;
    /// <summary>Horizontal translation.</summary>
    DX: Double;
    /// <summary>Vertical translation.</summary>
    DY: Double;
{$IF CompilerVersion >= 34.0}
    /// <summary>Makes every new matrix the identity.</summary>
    class operator Initialize(out Dest: TMatrix2D);
{$IFEND}
    /// <summary>Returns the transformation that changes nothing.</summary>
    class function Identity: TMatrix2D; static;
    /// <summary>Returns a translation.</summary>
    /// <param name="ADX">Horizontal distance.</param>
    /// <param name="ADY">Vertical distance.</param>
    class function Translation(ADX, ADY: Double): TMatrix2D; static;
    /// <summary>Returns a rotation around the origin.</summary>
    /// <param name="AngleDegrees">The angle, clockwise on the screen.</param>
    class function Rotation(AngleDegrees: Double): TMatrix2D; overload; static;
    /// <summary>Returns a rotation around a point.</summary>
    /// <param name="AngleDegrees">The angle, clockwise on the screen.</param>
    /// <param name="Center">The fixed point of the rotation.</param>
    class function Rotation(AngleDegrees: Double; const Center: TGeoPoint): TMatrix2D; overload; static;
    /// <summary>Returns a uniform scaling around the origin.</summary>
    /// <param name="Factor">The scale factor for both axes.</param>
    class function Scaling(Factor: Double): TMatrix2D; overload; static;
    /// <summary>Returns a scaling around the origin.</summary>
    /// <param name="SX">The horizontal scale factor.</param>
    /// <param name="SY">The vertical scale factor.</param>
    class function Scaling(SX, SY: Double): TMatrix2D; overload; static;
    /// <summary>Returns the determinant of the linear part.</summary>
    function Determinant: Double;
    /// <summary>Tells whether the matrix is the identity.</summary>
    function IsIdentity: Boolean;
    /// <summary>Returns the inverse transformation.</summary>
    /// <exception cref="EGeometryError">
    ///   The matrix is singular (its <see cref="Determinant"/> is zero).
    /// </exception>
    function Invert: TMatrix2D;
    /// <summary>Applies the transformation to a point.</summary>
    /// <param name="P">The point.</param>
    /// <returns>The transformed point.</returns>
    function Transform(const P: TGeoPoint): TGeoPoint;
    /// <summary>Combines two transformations; <c>A</c> is applied first.</summary>
    class operator Multiply(const A, B: TMatrix2D): TMatrix2D;
    /// <summary>Applies a transformation to a point.</summary>
    class operator Multiply(const P: TGeoPoint; const M: TMatrix2D): TGeoPoint;
  end;

  /// <summary>Something that can be transformed in place.</summary>
  ITransformable = interface
    ['{A4E7C9D2-3B18-4F60-8D5A-1C9B2E7F6A30}']
    /// <summary>Transforms the object in place.</summary>
    /// <param name="M">The transformation.</param>
    procedure ApplyTransform(const M: TMatrix2D);
  end;

  /// <summary>Applies transformations to polygons.</summary>
  /// <remarks>
  ///   Circles and rectangles cannot be rotated without changing their class,
  ///   so only <see cref="TPolygon"/> and its descendants are accepted.
  /// </remarks>
  TShapeTransformer = class
  public
    /// <summary>Transforms every vertex of one polygon.</summary>
    /// <param name="Polygon">The polygon to change.</param>
    /// <param name="M">The transformation.</param>
    class procedure Apply(Polygon: TPolygon; const M: TMatrix2D); overload; static;
    /// <summary>Transforms several polygons of the same class.</summary>
    /// <typeparam name="T">The polygon class.</typeparam>
    /// <param name="Polygons">The polygons to change.</param>
    /// <param name="M">The transformation.</param>
    class procedure Apply<T: TPolygon>(const Polygons: array of T; const M: TMatrix2D); overload; static;
    /// <summary>Returns transformed copies of points.</summary>
    /// <param name="Points">The points; they are not changed.</param>
    /// <param name="M">The transformation.</param>
    class function TransformPoints(const Points: array of TGeoPoint;
      const M: TMatrix2D): TArray<TGeoPoint>; static;
  end;

implementation

{ TMatrix2D }

{$IF CompilerVersion >= 34.0}
class operator TMatrix2D.Initialize(out Dest: TMatrix2D);
begin
  Dest.M11 := 1;
  Dest.M12 := 0;
  Dest.M21 := 0;
  Dest.M22 := 1;
  Dest.DX := 0;
  Dest.DY := 0;
end;
{$IFEND}

class function TMatrix2D.Identity: TMatrix2D;
begin
  Result.M11 := 1;
  Result.M12 := 0;
  Result.M21 := 0;
  Result.M22 := 1;
  Result.DX := 0;
  Result.DY := 0;
end;

class function TMatrix2D.Translation(ADX, ADY: Double): TMatrix2D;
begin
  Result := Identity;
  Result.DX := ADX;
  Result.DY := ADY;
end;

class function TMatrix2D.Rotation(AngleDegrees: Double): TMatrix2D;
var
  S, C: Double;
begin
  SinCos(DegreesToRadians(AngleDegrees), S, C);
  Result := Identity;
  Result.M11 := C;
  Result.M12 := S;
  Result.M21 := -S;
  Result.M22 := C;
end;

class function TMatrix2D.Rotation(AngleDegrees: Double; const Center: TGeoPoint): TMatrix2D;
begin
  Result := Translation(-Center.X, -Center.Y) * Rotation(AngleDegrees) *
    Translation(Center.X, Center.Y);
end;

class function TMatrix2D.Scaling(Factor: Double): TMatrix2D;
begin
  Result := Scaling(Factor, Factor);
end;

class function TMatrix2D.Scaling(SX, SY: Double): TMatrix2D;
begin
  Result := Identity;
  Result.M11 := SX;
  Result.M22 := SY;
end;

function TMatrix2D.Determinant: Double;
begin
  Result := M11 * M22 - M12 * M21;
end;

function TMatrix2D.IsIdentity: Boolean;
begin
  Result := SameCoord(M11, 1) and SameCoord(M12, 0) and SameCoord(M21, 0) and
    SameCoord(M22, 1) and SameCoord(DX, 0) and SameCoord(DY, 0);
end;

function TMatrix2D.Invert: TMatrix2D;
var
  Det: Double;
begin
  Det := Determinant;
  if SameCoord(Det, 0) then
    raise EGeometryError.CreateRes(@SSingularMatrix);
  Result.M11 := M22 / Det;
  Result.M12 := -M12 / Det;
  Result.M21 := -M21 / Det;
  Result.M22 := M11 / Det;
  Result.DX := -(DX * Result.M11 + DY * Result.M21);
  Result.DY := -(DX * Result.M12 + DY * Result.M22);
end;

function TMatrix2D.Transform(const P: TGeoPoint): TGeoPoint;
begin
  Result.X := P.X * M11 + P.Y * M21 + DX;
  Result.Y := P.X * M12 + P.Y * M22 + DY;
end;

class operator TMatrix2D.Multiply(const A, B: TMatrix2D): TMatrix2D;
begin
  Result.M11 := A.M11 * B.M11 + A.M12 * B.M21;
  Result.M12 := A.M11 * B.M12 + A.M12 * B.M22;
  Result.M21 := A.M21 * B.M11 + A.M22 * B.M21;
  Result.M22 := A.M21 * B.M12 + A.M22 * B.M22;
  Result.DX := A.DX * B.M11 + A.DY * B.M21 + B.DX;
  Result.DY := A.DX * B.M12 + A.DY * B.M22 + B.DY;
end;

class operator TMatrix2D.Multiply(const P: TGeoPoint; const M: TMatrix2D): TGeoPoint;
begin
  Result := M.Transform(P);
end;

{ TShapeTransformer }

class procedure TShapeTransformer.Apply(Polygon: TPolygon; const M: TMatrix2D);
var
  I: Integer;
begin
  if M.IsIdentity then
    Exit;
  Polygon.BeginUpdate;
  try
    for I := 0 to Polygon.Count - 1 do
      Polygon[I] := M.Transform(Polygon[I]);
  finally
    Polygon.EndUpdate;
  end;
end;

class procedure TShapeTransformer.Apply<T>(const Polygons: array of T; const M: TMatrix2D);
var
  Polygon: T;
begin
  for Polygon in Polygons do
    Apply(Polygon, M);
end;

class function TShapeTransformer.TransformPoints(const Points: array of TGeoPoint;
  const M: TMatrix2D): TArray<TGeoPoint>;
var
  I: Integer;
begin
  SetLength(Result, Length(Points));
  for I := 0 to High(Points) do
    Result[I] := Points[I] * M;
end;

end.
