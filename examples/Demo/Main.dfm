object frmMain: TfrmMain
  Left = 0
  Top = 0
  Caption = 'Demo'
  ClientHeight = 120
  ClientWidth = 320
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 13
  object lbGreeting: TLabel
    Left = 16
    Top = 16
    Width = 113
    Height = 13
    Caption = 'Hello from the demo.'
  end
  object btnClose: TButton
    Left = 229
    Top = 80
    Width = 75
    Height = 25
    Caption = '&Close'
    TabOrder = 0
    OnClick = btnCloseClick
  end
end
