object frmMain: TfrmMain
  Caption = 'Main'
end
