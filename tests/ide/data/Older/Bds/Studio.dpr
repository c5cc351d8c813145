program Studio;

uses
  Forms;

begin
end.
