#pragma once
// The pages of the main window, in tab order. The main window is the one registry of pages: it holds these
// and sets g_pMainDlg while it exists. Pages reach their siblings through it (the hosts hold their
// sub-pages) and the pages' own accessors and calls; no page reads another page's widgets.

#include "pages/event/DlgSetEvent.h"
#include "pages/general/DlgSetDevice.h"
#include "pages/general/DlgSetNetwork.h"
#include "pages/general/DlgSetRecord.h"
#include "pages/general/DlgSetSystem.h"
#include "pages/general/DlgSetVXL5New.h"

class CPageRegistry {
public:
    virtual ~CPageRegistry() = default;

    // Lets the window's Save command run or holds it back (the network page's password rule).
    virtual void EnableSave(bool enable) = 0;

    // The pages, in tab order.
    CDlgSetDevice m_pageDevice;
    CDlgSetRecord m_pageRecord;
    CDlgSetEvent m_pageEvent;
    CDlgSetSystem m_pageSystem;
    CDlgSetNetwork m_pageNetwork;
    CDlgSetVXL5New m_pageVXL5;
};

// The one main window, set while it exists; how pages reach their siblings.
extern CPageRegistry* g_pMainDlg;
