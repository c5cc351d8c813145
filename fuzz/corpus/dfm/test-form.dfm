object frmTestForm: TfrmTestForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Test Form'
  ClientHeight = 452
  ClientWidth = 734
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 13
  object txtText: TMemo
    Left = 8
    Top = 64
    Width = 718
    Height = 353
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'Tahoma'
    Font.Style = []
    Lines.Strings = (
      'first line'
      ''
      #9'tabbed, with a join ' +
        'across lines'
      'quote '' and code '#65#66)
    ParentFont = False
    ScrollBars = ssBoth
    TabOrder = 0
    WantReturns = True
    WantTabs = False
    WordWrap = False
  end
  object btnCancel: TButton
    Left = 651
    Top = 423
    Width = 75
    Height = 25
    Cancel = True
    Caption = '&Cancel'
    TabOrder = 1
    OnClick = btnCancelClick
  end
  object btnSave: TButton
    Left = 570
    Top = 423
    Width = 75
    Height = 25
    Caption = '&Save'
    Default = False
    TabOrder = 2
    OnClick = btnSaveClick
  end
  object lbMessage: TLabel
    Left = 8
    Top = 8
    Width = 714
    Height = 55
    AutoSize = False
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Tahoma'
    Font.Style = []
    ParentFont = False
    WordWrap = True
  end
  object lbLink: TLabel
    Left = 8
    Top = 428
    Width = 86
    Height = 13
    Cursor = crHandPoint
    Caption = 'Visit the site'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clHotLight
    Font.Height = -11
    Font.Name = 'Tahoma'
    Font.Style = [fsUnderline]
    ParentFont = False
    OnClick = lbLinkClick
  end
end
