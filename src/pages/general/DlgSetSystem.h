#pragma once
// The "System" tab: the date/time and service pages on a tab control of their own.

#include "app/PageHelpers.h"
#include "pages/general/DlgSetSystemDateTime.h"
#include "pages/general/DlgSetSystemService.h"

class CDlgSetSystem : public CKvTabHost {
    Q_OBJECT
public:
    explicit CDlgSetSystem(QWidget* parent = nullptr);

    CDlgSetSystemDateTime m_pageDateTime;
    CDlgSetSystemService m_pageService;

protected:
    void BuildTabs() override;
};
