/// <summary>
///   Console demo of the Acme geometry library: builds a few shapes, moves
///   and transforms them and prints a report.
/// </summary>
program SampleApp;

{$APPTYPE CONSOLE}

{$R *.res}

uses
  System.SysUtils,
  System.Classes,
  Acme.Geometry.Types in 'Source\Acme.Geometry.Types.pas',
  Acme.Geometry.Shapes in 'Source\Acme.Geometry.Shapes.pas',
  Acme.Geometry.Polygons in 'Source\Acme.Geometry.Polygons.pas',
  Acme.Geometry.Collections in 'Source\Acme.Geometry.Collections.pas',
  Acme.Geometry.Transforms in 'Source\Acme.Geometry.Transforms.pas',
  Acme.Geometry.Formatting in 'Source\Acme.Geometry.Formatting.pas';

type
  /// <summary>Counts the shapes of a list by their class.</summary>
  TShapeCounter = class(TInterfacedObject, IShapeVisitor)
  private
    FCircles: Integer;
    FRectangles: Integer;
    FOthers: Integer;
  public
    procedure VisitCircle(Circle: TCircle);
    procedure VisitRectangle(Rectangle: TRectangle);
    procedure VisitOther(Shape: TShape);
    /// <summary>Returns the counts as one line of text.</summary>
    function Summary: string;
  end;

procedure TShapeCounter.VisitCircle(Circle: TCircle);
begin
  Inc(FCircles);
end;

procedure TShapeCounter.VisitRectangle(Rectangle: TRectangle);
begin
  Inc(FRectangles);
end;

procedure TShapeCounter.VisitOther(Shape: TShape);
begin
  Inc(FOthers);
end;

function TShapeCounter.Summary: string;
begin
  Result := Format('%d circle(s), %d rectangle(s), %d other shape(s)',
    [FCircles, FRectangles, FOthers]);
end;

/// <summary>Fills a list with one shape of every kind.</summary>
/// <param name="Shapes">The list to fill.</param>
procedure BuildShapes(Shapes: TShapes);
var
  Triangle: TPolygon;
begin
  Shapes.Add(TCircle.Create(TGeoPoint.Create(5, 5), 2.5));
  Shapes.Add(TRectangle.Create(TGeoPoint.Create(0, 0), 4, 3));
  Shapes.Add(TSquare.Create(TGeoPoint.Create(10, 0), 2));
  Triangle := TPolygon.Create('triangle', [
    TGeoPoint.Create(0, 0), TGeoPoint.Create(4, 0), TGeoPoint.Create(0, 3)]);
  Shapes.Add(Triangle);
  Shapes.Add(TRegularPolygon.Create(TGeoPoint.Origin, 6, 1));
  Shapes.Add(CreateShape(skCircle, 'unit circle'));
end;

/// <summary>Writes a report of a list of shapes to the console.</summary>
/// <param name="Shapes">The shapes to report on.</param>
procedure PrintReport(Shapes: TShapes);
var
  Lines: TStringList;
  Counter: IShapeVisitor;
  Shape: TShape;
begin
  Lines := TStringList.Create;
  try
    for Shape in Shapes do
    begin
{$IF Defined(DEBUG)}
      DumpShape(Shape, Lines);
{$ELSE}
      Shape.Draw(Lines);
{$IFEND}
    end;
    Writeln(Lines.Text);
  finally
    Lines.Free;
  end;
  Counter := TShapeCounter.Create;
  Shapes.Accept(Counter);
  Writeln((Counter as TShapeCounter).Summary);
  Writeln('Total area: ', FormatCoord(Shapes.TotalArea, csFixed));
end;

/// <summary>Rotates the polygons of a list around their centroids.</summary>
/// <param name="Shapes">The shapes; only the polygons are changed.</param>
/// <param name="AngleDegrees">The angle of rotation.</param>
procedure RotatePolygons(Shapes: TShapes; AngleDegrees: Double);
var
  Polygons: TArray<TShape>;
  Shape: TShape;
  Polygon: TPolygon;
begin
  Polygons := Shapes.OfKind([skPolygon]);
  for Shape in Polygons do
  begin
    Polygon := Shape as TPolygon;
    TShapeTransformer.Apply(Polygon,
      TMatrix2D.Rotation(AngleDegrees, Polygon.Centroid));
  end;
end;

var
  Shapes: TShapes;

begin
{$IFDEF DEBUG}
  ReportMemoryLeaksOnShutdown := True;
{$ENDIF}
  try
    Writeln('Acme Geometry ', AcmeGeometryVersion, ' sample');
    Shapes := TShapes.Create;
    try
      BuildShapes(Shapes);
      RotatePolygons(Shapes, 30);
      Shapes.SortByArea;
      PrintReport(Shapes);
      Writeln(Shapes[0].ToJson);
    finally
      Shapes.Free;
    end;
  except
    on E: EGeometryError do
    begin
      Writeln('Geometry error: ', E.Message);
      ExitCode := 2;
    end;
    on E: Exception do
    begin
      Writeln(E.ClassName, ': ', E.Message);
      ExitCode := 1;
    end;
  end;
end.
