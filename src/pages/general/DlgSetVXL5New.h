#pragma once
// The "VXL5" tab: the server-upload main and trigger pages on a tab control of their own.

#include "app/PageHelpers.h"
#include "pages/general/DlgSetVXL5NewMain.h"
#include "pages/general/DlgSetVXL5NewTrigger.h"

class CDlgSetVXL5New : public CKvTabHost {
    Q_OBJECT
public:
    explicit CDlgSetVXL5New(QWidget* parent = nullptr);

    CDlgSetVXL5NewMain m_pageMain;
    CDlgSetVXL5NewTrigger m_pageTrigger;

protected:
    void BuildTabs() override;
};
