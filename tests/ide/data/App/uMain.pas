unit uMain;

interface

implementation

{$R *.dfm}

end.
