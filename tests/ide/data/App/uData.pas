unit uData;

interface

implementation

end.
