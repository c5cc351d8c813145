object frmX: TfrmX
  Caption = 'a'#13#10'b' +
    'c'#8364
  Font.Style = [fsBold, fsItalic]
  object txtMemo: TMemo
    Lines.Strings = (
      'x'
      -1
      id)
  end
end
