object frmManifestForm: TfrmManifestForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Application Manifest'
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
  object txtManifest: TMemo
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
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
      ''
      
        '<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion' +
        '="1.0">'
      '  <assemblyIdentity'
      #9'type="win32"'
      #9'name="DelphiApplication"'
      #9'version="1.0.0.0"'
      #9'processorArchitecture="*"/>'
      '  <dependency>'
      #9'<dependentAssembly>'
      #9'  <assemblyIdentity'
      #9#9'type="win32"'
      #9#9'name="Microsoft.Windows.Common-Controls"'
      #9#9'version="6.0.0.0"'
      #9#9'publicKeyToken="6595b64144ccf1df"'
      #9#9'language="*"'
      #9#9'processorArchitecture="*"/>'
      #9'</dependentAssembly>'
      '  </dependency>'
      '  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">'
      #9'<security>'
      #9'  <requestedPrivileges>'
      ''
      '        <!-- UAC Manifest Options'
      
        '            If you want to change the Windows User Account Control l' +
        'evel replace the '
      '            requestedExecutionLevel node with one of the following.'
      ''
      
        '        <requestedExecutionLevel  level="asInvoker" uiAccess="false"' +
        ' />'
      
        '        <requestedExecutionLevel  level="requireAdministrator" uiAcc' +
        'ess="false" />'
      
        '        <requestedExecutionLevel  level="highestAvailable" uiAccess=' +
        '"false" />'
      ''
      
        '            If you want to utilize File and Registry Virtualization ' +
        'for backward '
      
        '            compatibility then delete the requestedExecutionLevel no' +
        'de.'
      '        -->'
      ''
      
        #9#9'<requestedExecutionLevel level="requireAdministrator" uiAccess="' +
        'false"/>'
      #9'  </requestedPrivileges>'
      #9'</security>'
      '  </trustInfo>'
      '</assembly>')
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
  object lbWarningMessage: TLabel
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
    Caption = 'By: Velmor Drask'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clHotLight
    Font.Height = -11
    Font.Name = 'Tahoma'
    Font.Style = [fsUnderline]
    ParentFont = False
    OnClick = lbLinkClick
  end
end
