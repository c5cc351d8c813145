program P;
// {$R a.res}
{$R *.res}
{$R 'x.res' 'x.rc'}
(*$RESOURCE Vista*)
s := '{$R no}';
{$R+}{$R-,I-}
begin end.
