/*
 * Builds the About box on the base dialog from its template IDD.
 */
#include "AboutDlg.h"

CAboutDlg::CAboutDlg() : name_share::CBaseDlg(IDD) {}
