/*
 * Null until the main window sets it.
 */
#include "pages/PageRegistry.h"

CPageRegistry* g_pMainDlg = nullptr;
