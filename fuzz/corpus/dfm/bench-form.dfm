object frmBench: TfrmBench
  BorderStyle = bsDialog
  Caption = 'Bench'
  ClientHeight = 452
  ClientWidth = 734
  Color = clBtnFace
  Font.Height = -11
  Position = poScreenCenter
  OnClose = FormClose
  PixelsPerInch = 96
  object txtText: TMemo
    Left = 8
    Top = 64
    Width = 718
    Height = 353
    Font.Height = -16
    Lines.Strings = (
      '<?xml version="1.0"?>'
      #9'<one/>')
    ScrollBars = ssBoth
    TabOrder = 0
    WantTabs = False
    WordWrap = False
  end
  object btnCancel: TButton
    Left = 651
    Top = 423
    Cancel = True
    Caption = '&Cancel'
    TabOrder = 1
    OnClick = btnCancelClick
  end
  object lbLink: TLabel
    Left = 8
    Top = 428
    Cursor = crHandPoint
    Caption = 'A link'
    Font.Style = [fsUnderline]
  end
end
