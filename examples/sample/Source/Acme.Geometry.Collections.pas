{******************************************************************************}
{                                                                              }
{  Acme Geometry Library                                                       }
{  Copyright (c) 2019-2024 Acme Software. All rights reserved.                 }
{                                                                              }
{******************************************************************************}

/// <summary>Generic containers for shapes and geometric values.</summary>
unit Acme.Geometry.Collections;

{$I Acme.inc}

interface

uses
  System.SysUtils,
  System.Math,
  System.Generics.Defaults,
  System.Generics.Collections,
  Acme.Geometry.Types,
  Acme.Geometry.Shapes;

type
  /// <summary>Visits the shapes of a list by their concrete class.</summary>
  /// <seealso cref="TShapeList{T}.Accept"/>
  IShapeVisitor = interface
    ['{0D3F2B7C-51A9-4C8E-B6F4-93E2A17C5D08}']
    /// <summary>Called for every circle.</summary>
    procedure VisitCircle(Circle: TCircle);
    /// <summary>Called for every rectangle, squares included.</summary>
    procedure VisitRectangle(Rectangle: TRectangle);
    /// <summary>Called for every other shape.</summary>
    procedure VisitOther(Shape: TShape);
  end;

  /// <summary>Callback for <see cref="TShapeList{T}.ForEach"/>.</summary>
  /// <typeparam name="T">The shape class of the list.</typeparam>
  TShapeProc<T: TShape> = reference to procedure(const Shape: T);

  /// <summary>A typed list of shapes.</summary>
  /// <typeparam name="T">
  ///   The shape class the list holds; <see cref="TShape"/> for a list of
  ///   mixed shapes.
  /// </typeparam>
  /// <remarks>
  ///   By default the list owns its shapes and frees them when they are
  ///   removed or when the list is destroyed.
  /// </remarks>
  /// <example>
  ///   <code>
  ///   Circles := TShapeList&lt;TCircle&gt;.Create;
  ///   Circles.Add(TCircle.Create(TGeoPoint.Origin, 2));
  ///   Writeln(Circles.TotalArea:0:2);
  ///   </code>
  /// </example>
  TShapeList<T: TShape> = class
  private
    FItems: TObjectList<T>;
    function GetCount: Integer;
    function GetItem(Index: Integer): T;
    function GetOwnsShapes: Boolean;
  public
    /// <summary>Creates an empty list.</summary>
    /// <param name="AOwnsShapes">Whether the list frees its shapes.</param>
    constructor Create(AOwnsShapes: Boolean = True);
    destructor Destroy; override;
    /// <summary>Appends a shape.</summary>
    /// <param name="Shape">The shape to append.</param>
    /// <returns>The index of the shape in the list.</returns>
    function Add(const Shape: T): Integer;
    /// <summary>Removes a shape, freeing it when the list owns its shapes.</summary>
    /// <param name="Shape">The shape to remove.</param>
    procedure Remove(const Shape: T);
    /// <summary>Removes all shapes.</summary>
    procedure Clear;
    /// <summary>Returns the sum of the areas of all shapes.</summary>
    /// <seealso cref="TShape.Area"/>
    function TotalArea: Double;
    /// <summary>Looks a shape up by its name.</summary>
    /// <param name="AName">The name to look for, in any letter case.</param>
    /// <param name="Shape">Receives the first shape with that name.</param>
    /// <returns>True when a shape was found.</returns>
    function FindByName(const AName: string; out Shape: T): Boolean;
    /// <summary>Returns the shapes of some kinds.</summary>
    /// <param name="Kinds">The kinds to keep.</param>
    function OfKind(Kinds: TShapeKinds): TArray<T>;
    /// <summary>Sorts the list by area, smallest first.</summary>
    procedure SortByArea;
    /// <summary>Calls a procedure for every shape, in list order.</summary>
    /// <param name="Proc">The procedure to call.</param>
    procedure ForEach(const Proc: TShapeProc<T>);
    /// <summary>Hands every shape to a visitor.</summary>
    /// <param name="Visitor">The visitor.</param>
    procedure Accept(const Visitor: IShapeVisitor);
    /// <summary>Returns an enumerator, for use in <c>for .. in</c> loops.</summary>
    function GetEnumerator: TEnumerator<T>;
    /// <summary>The number of shapes in the list.</summary>
    property Count: Integer read GetCount;
    /// <summary>The shapes of the list.</summary>
    /// <param name="Index">Index of the shape, from 0.</param>
    property Items[Index: Integer]: T read GetItem; default;
    /// <summary>Whether the list frees its shapes.</summary>
    property OwnsShapes: Boolean read GetOwnsShapes;
  end;

  /// <summary>A list of shapes of any class.</summary>
  TShapes = TShapeList<TShape>;

  /// <summary>A pool that recycles objects instead of freeing them.</summary>
  /// <typeparam name="T">
  ///   The class of the pooled objects; it needs a constructor without
  ///   parameters.
  /// </typeparam>
  /// <remarks>
  ///   The pool is not thread-safe. Objects handed back with
  ///   <see cref="Release"/> are kept up to <see cref="Capacity"/>; any
  ///   further objects are freed.
  /// </remarks>
  TObjectPool<T: class, constructor> = class
  private
    FAvailable: TStack<T>;
    FCapacity: Integer;
    function GetAvailableCount: Integer;
  public
    /// <summary>Creates an empty pool.</summary>
    /// <param name="ACapacity">Largest number of objects the pool keeps.</param>
    constructor Create(ACapacity: Integer = 16);
    /// <summary>Frees the pool and every object it keeps.</summary>
    destructor Destroy; override;
    /// <summary>Takes an object from the pool, or creates a new one.</summary>
    /// <returns>An object that the caller hands back with <see cref="Release"/>.</returns>
    function Acquire: T;
    /// <summary>Hands an object back to the pool.</summary>
    /// <param name="Item">The object; <c>nil</c> is ignored.</param>
    procedure Release(const Item: T);
    /// <summary>Largest number of objects the pool keeps.</summary>
    property Capacity: Integer read FCapacity;
    /// <summary>Number of objects waiting in the pool.</summary>
    property AvailableCount: Integer read GetAvailableCount;
  end;

  /// <summary>A growable stack of plain values that lives on the stack.</summary>
  /// <typeparam name="T">A value type such as <see cref="TGeoPoint"/>.</typeparam>
  /// <remarks>
  ///   Records are not initialized by the compiler: start with
  ///   <see cref="Create"/> before the first <see cref="Push"/>.
  /// </remarks>
  TValueBuffer<T: record> = record
  private
    FData: TArray<T>;
    FCount: Integer;
  public
    /// <summary>Returns an empty buffer.</summary>
    /// <param name="ACapacity">Number of values to reserve room for.</param>
    class function Create(ACapacity: Integer = 8): TValueBuffer<T>; static;
    /// <summary>Puts a value on top of the buffer.</summary>
    /// <param name="Value">The value.</param>
    procedure Push(const Value: T);
    /// <summary>Takes the top value off the buffer.</summary>
    /// <exception cref="EGeometryError">The buffer is empty.</exception>
    function Pop: T;
    /// <summary>Removes all values.</summary>
    procedure Clear;
    /// <summary>Returns a copy of the values, bottom first.</summary>
    function ToArray: TArray<T>;
    /// <summary>Number of values in the buffer.</summary>
    property Count: Integer read FCount;
  end;

implementation

{ TShapeList<T> }

constructor TShapeList<T>.Create(AOwnsShapes: Boolean);
begin
  inherited Create;
  FItems := TObjectList<T>.Create(AOwnsShapes);
end;

destructor TShapeList<T>.Destroy;
begin
  FItems.Free;
  inherited;
end;

function TShapeList<T>.GetCount: Integer;
begin
  Result := FItems.Count;
end;

function TShapeList<T>.GetItem(Index: Integer): T;
begin
  Result := FItems[Index];
end;

function TShapeList<T>.GetOwnsShapes: Boolean;
begin
  Result := FItems.OwnsObjects;
end;

function TShapeList<T>.Add(const Shape: T): Integer;
begin
  Result := FItems.Add(Shape);
end;

procedure TShapeList<T>.Remove(const Shape: T);
begin
  FItems.Remove(Shape);
end;

procedure TShapeList<T>.Clear;
begin
  FItems.Clear;
end;

function TShapeList<T>.TotalArea: Double;
var
  Shape: T;
begin
  Result := 0;
  for Shape in FItems do
    Result := Result + Shape.Area;
end;

function TShapeList<T>.FindByName(const AName: string; out Shape: T): Boolean;
var
  Item: T;
begin
  for Item in FItems do
    if SameText(Item.Name, AName) then
    begin
      Shape := Item;
      Exit(True);
    end;
  Shape := nil;
  Result := False;
end;

function TShapeList<T>.OfKind(Kinds: TShapeKinds): TArray<T>;
var
  Item: T;
  N: Integer;
begin
  SetLength(Result, FItems.Count);
  N := 0;
  for Item in FItems do
    if Item.Kind in Kinds then
    begin
      Result[N] := Item;
      Inc(N);
    end;
  SetLength(Result, N);
end;

procedure TShapeList<T>.SortByArea;
begin
  FItems.Sort(TComparer<T>.Construct(
    function(const Left, Right: T): Integer
    begin
      Result := CompareValue(Left.Area, Right.Area);
    end));
end;

procedure TShapeList<T>.ForEach(const Proc: TShapeProc<T>);
var
  Item: T;
begin
  for Item in FItems do
    Proc(Item);
end;

procedure TShapeList<T>.Accept(const Visitor: IShapeVisitor);
var
  Item: T;
  Shape: TShape;
begin
  for Item in FItems do
  begin
    Shape := Item;
    if Shape is TCircle then
      Visitor.VisitCircle(TCircle(Shape))
    else if Shape is TRectangle then
      Visitor.VisitRectangle(TRectangle(Shape))
    else
      Visitor.VisitOther(Shape);
  end;
end;

function TShapeList<T>.GetEnumerator: TEnumerator<T>;
begin
  Result := FItems.GetEnumerator;
end;

{ TObjectPool<T> }

constructor TObjectPool<T>.Create(ACapacity: Integer);
begin
  inherited Create;
  FCapacity := ACapacity;
  FAvailable := TStack<T>.Create;
end;

destructor TObjectPool<T>.Destroy;
begin
  if FAvailable <> nil then
    while FAvailable.Count > 0 do
      FAvailable.Pop.Free;
  FAvailable.Free;
  inherited;
end;

function TObjectPool<T>.GetAvailableCount: Integer;
begin
  Result := FAvailable.Count;
end;

function TObjectPool<T>.Acquire: T;
begin
  if FAvailable.Count > 0 then
    Result := FAvailable.Pop
  else
    Result := T.Create;
end;

procedure TObjectPool<T>.Release(const Item: T);
begin
  if Item = nil then
    Exit;
  if FAvailable.Count < FCapacity then
    FAvailable.Push(Item)
  else
    Item.Free;
end;

{ TValueBuffer<T> }

class function TValueBuffer<T>.Create(ACapacity: Integer): TValueBuffer<T>;
begin
  SetLength(Result.FData, Max(ACapacity, 0));
  Result.FCount := 0;
end;

procedure TValueBuffer<T>.Push(const Value: T);
begin
  if FCount = Length(FData) then
    SetLength(FData, Max(8, FCount * 2));
  FData[FCount] := Value;
  Inc(FCount);
end;

function TValueBuffer<T>.Pop: T;
begin
  if FCount = 0 then
    raise EGeometryError.Create('Value buffer is empty');
  Dec(FCount);
  Result := FData[FCount];
end;

procedure TValueBuffer<T>.Clear;
begin
  FData := nil;
  FCount := 0;
end;

function TValueBuffer<T>.ToArray: TArray<T>;
begin
  Result := Copy(FData, 0, FCount);
end;

end.
