// Identifiers of the package's string table, shared by RanvikD2007.rc and the code that loads
// the strings. Plain macros only: the resource compiler reads this file too.
#pragma once

#define IDS_MSGMANIFESTEMPTY 4096
#define IDS_MSGCANTDELETEOLDFILE 4097
#define IDS_MSGNOACTIVEPROJECT 4098
#define IDS_MSGPROJECTTYPENOTSUPORTED 4099
#define IDS_MSGWARNING 4100
#define IDS_MSGMANIFESTNOTRENAMED 4101
#define IDS_MSGMANIFESTREFUSED 4120
