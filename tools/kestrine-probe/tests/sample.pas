unit Sample;

{$IFDEF DEBUG}{$R+}{$ENDIF}
interface

type
  /// <summary>A pair.</summary>
  TPair<K, V> = record
    Key: K; (* the key *)
    Value: V;
  end;

const
  Text = '''
    multi-line
    ''';
  Codes = #13#10'x'^M;
  Hex = $FF_FF; Real = 1.5e-3;

implementation

end.
