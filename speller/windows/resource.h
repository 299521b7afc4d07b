/*
 * Identifiers by which code finds the dialog template and its controls.
 */
#pragma once

#define IDD_ADD_WORD 102
#define IDC_WORD_TYPE 1007
#define IDC_WORD 1010
#define IDC_ADD 1011
#define IDC_CANCEL 1012
