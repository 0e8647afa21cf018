/*
 * Helpers shared by the settings pages. A single application-wide event filter swallows Enter and
 * Escape under widgets marked with a property, and small QObject helpers keep labels dimmed with
 * their controls. PageScroller wraps an ordinary page in a scroll area, while a tab host is shown
 * as it is. PageSection turns keys, with numbered families, into profile reads and writes of one
 * section. LoadedMetric keeps a loaded metric value for as long as its edit shows untouched text.
 * FoldingRow switches between a row and a column depending on the width it is given.
 */
#include "app/PageHelpers.h"

#include "app/VarnelApp.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodePage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Marker property that InstallPageKeyFilter sets; the filter looks for it on the receiver and its
// parents.
const char kFilterProperty[] = "kvPageKeyFilter";

// One application-wide filter: a key press of Enter or Escape whose receiver lies inside a marked widget
// (within the same window) is consumed.
class PageKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true consumes the key press. The walk stops at the first window, so a dialog
    // opened from a marked page still gets its own Enter and Escape.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
            return false;
        // The window itself is tested before the walk stops, so marking a dialog window works too.
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (w->property(kFilterProperty).toBool())
                return true;
            if (w->isWindow())
                break;
        }
        return false;
    }
};

// Sets a label's enabled state from its controls whenever one of them is enabled or disabled.
class EnabledFollower : public QObject {
public:
    // Parented to the label, so the follower is deleted with it. It watches each control and sets
    // the label's state at once.
    EnabledFollower(QWidget* label, const QList<QWidget*>& controls) : QObject(label), m_label(label)
    {
        for (QWidget* control : controls) {
            m_controls.append(control);
            control->installEventFilter(this);
        }
        Sync();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            Sync();
        // Only watches: it never consumes the event.
        return QObject::eventFilter(watched, event);
    }

private:
    void Sync()
    {
        bool enabled = false;
        // Controls held by QPointer count as disabled once deleted; the label is enabled when at
        // least one live control is.
        for (const QPointer<QWidget>& control : m_controls)
            enabled = enabled || (control && control->isEnabled());
        m_label->setEnabled(enabled);
    }

    QWidget* m_label;
    QList<QPointer<QWidget>> m_controls;
};

// A page in a tab. It asks for the page's whole size; given less height, the page keeps its height and
// scrolls; given less width, it takes the tab's width where its layout allows.
class PageScroller : public QScrollArea {
public:
    explicit PageScroller(QWidget* page)
    {
        setFrameShape(QFrame::NoFrame);
        // With a resizable widget, the page is stretched to the viewport instead of sitting at its
        // hint size.
        setWidgetResizable(true);
        setWidget(page);
    }

    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }

protected:
    // A LayoutRequest means the page's layout changed, so its height at the present width may have
    // changed too.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            FitVerticalBar();
        return QScrollArea::event(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        FitVerticalBar();
        QScrollArea::resizeEvent(event);
    }

private:
    // A page whose height follows its width gets a vertical bar only where it needs one at the whole width of
    // the area: else the narrower width beside a bar could keep it so tall that it keeps needing the bar.
    void FitVerticalBar()
    {
        const QWidget* page = widget();
        if (!page || !page->hasHeightForWidth())
            return;
        const QSize room = maximumViewportSize();
        const bool fits =
            page->minimumSizeHint().width() <= room.width() && page->heightForWidth(room.width()) <= room.height();
        // Only the vertical policy changes; the horizontal bar keeps its default.
        setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
};

// The name of a key: its pattern with the member's number put in.
QString KeyText(KeyName key)
{
    // {"CH%d_QUALITY", 1}.Numbered(3) becomes "CH3_QUALITY"; a number of -1 uses the pattern as it
    // stands.
    return key.number < 0 ? QString::fromLatin1(key.name) : QString::asprintf(key.name, key.number);
}

}  // namespace

QWidget* ScrolledPage(CKvPage* page)
{
    if (qobject_cast<CKvTabHost*>(page))
        return page;
    return new PageScroller(page);
}

CKvPage::CKvPage(QWidget* parent) : QWidget(parent) {}

CKvTabHost::CKvTabHost(QWidget* parent) : CKvPage(parent) {}

void CKvTabHost::OnInitDialog()
{
    // The tab widget must exist before BuildTabs, since AddTab adds to it.
    m_tab = new QTabWidget(this);
    m_tab->setUsesScrollButtons(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_tab);
    BuildTabs();
    m_tab->setCurrentIndex(0);
}

void CKvTabHost::AddTab(const char* section, const char* key, const char* def, CKvPage* page)
{
    // The page's controls are built before it is wrapped, so the scroller sees their size.
    page->OnInitDialog();
    m_tab->addTab(ScrolledPage(page),
                  theApp.GetLangText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(def)));
}

void CKvTabHost::LoadSettings(const QString& path)
{
    // Only pages named by SetLoadOrder are reached; a tab left out of it loads nothing.
    for (CKvPage* page : m_loadOrder)
        page->LoadSettings(path);
}

void CKvTabHost::UpdateControls()
{
    for (CKvPage* page : m_loadOrder)
        page->UpdateControls();
}

PageSection::PageSection(QString section, QString path) : m_section(std::move(section)), m_path(std::move(path)) {}

int PageSection::Int(const IntKey& key) const
{
    return platform::ProfileGetInt(m_section, KeyText(key), key.def, m_path);
}

QString PageSection::Text(const TextKey& key, int bufChars) const
{
    return platform::ProfileGetString(m_section, KeyText(key), QString::fromLatin1(key.def), m_path, bufChars);
}

QByteArray PageSection::Utf8(const TextKey& key, int bufBytes) const
{
    return platform::ProfileGetStringUtf8(m_section, KeyText(key), QByteArray(key.def), m_path, bufBytes);
}

void PageSection::LoadCheck(QAbstractButton* check, const IntKey& key) const { check->setChecked(Int(key) != 0); }

int PageSection::LoadCombo(QComboBox* combo, const IntKey& key) const
{
    // The read value is returned even when no item carries it: stored 7 with no item data of 7
    // selects item 0 and still returns 7.
    const int value = Int(key);
    SelectComboByData(combo, value);
    return value;
}

void PageSection::LoadNumber(QLineEdit* edit, const IntKey& key) const { edit->setText(QString::number(Int(key))); }

void PageSection::LoadText(QLineEdit* edit, const TextKey& key, int bufChars) const
{
    edit->setText(Text(key, bufChars));
}

void PageSection::LoadUtf8Text(QLineEdit* edit, const TextKey& key, int bufBytes) const
{
    edit->setText(platform::FromUtf8(Utf8(key, bufBytes)));
}

// Integers are written as decimal text.
void PageSection::WriteInt(KeyName key, int value) const { WriteText(key, QString::number(value)); }

void PageSection::WriteText(KeyName key, const QString& text) const
{
    platform::ProfileWriteString(m_section, KeyText(key), text, m_path);
}

void PageSection::WriteUtf8(KeyName key, const QByteArray& bytes) const
{
    platform::ProfileWriteStringUtf8(m_section, KeyText(key), bytes, m_path);
}

void PageSection::SaveCheck(KeyName key, const QAbstractButton* check) const
{
    WriteInt(key, check->isChecked() ? 1 : 0);
}

void PageSection::SaveCombo(KeyName key, const QComboBox* combo) const { WriteInt(key, ComboData(combo)); }

void PageSection::SaveText(KeyName key, const QLineEdit* edit) const { WriteText(key, edit->text()); }

void PageSection::SaveUtf8Text(KeyName key, const QLineEdit* edit) const { WriteUtf8(key, edit->text().toUtf8()); }

void PageSection::Delete() const { platform::ProfileDeleteSection(m_section, m_path); }

// For example ("Volume", 0, 10) gives "Volume (0~10)".
QString RangeLabel(const QString& text, int lo, int hi) { return CVarnelApp::FormatString("%s (%d~%d)", text, lo, hi); }

void ClampEdit(QLineEdit* edit, int lo, int hi)
{
    // A text that is not a number reads as 0 before clamping: "12x" in [0, 10] becomes "10".
    edit->setText(QString::number(std::clamp(LeadingInt(edit->text()), lo, hi)));
}

void LoadedMetric::Remember(const QLineEdit* edit, int metric)
{
    // Both texts start as the present text: metric units are what is shown now.
    m_entries.insert(edit, Entry{metric, edit->text(), edit->text()});
}

void LoadedMetric::Convert(QLineEdit* edit, int unit, const std::function<void()>& convert)
{
    auto it = m_entries.find(edit);
    // Text that differs from the last text shown means the user typed; the entry is dropped before
    // converting.
    if (it != m_entries.end() && edit->text() != it->shown) {
        m_entries.erase(it);  // the user's own number from now on
        it = m_entries.end();
    }
    convert();
    if (it == m_entries.end())
        return;
    // Back in metric units, the loaded text returns as it was: if a round trip through another
    // unit gave 99, the edit still shows "100".
    if (unit == 0)
        edit->setText(it->metricText);
    // Records whatever the conversion left, so a later save or Convert can tell whether the user
    // has touched the edit since.
    it->shown = edit->text();
}

int LoadedMetric::Saved(const QLineEdit* edit, int typed) const
{
    const auto it = m_entries.constFind(edit);
    return it != m_entries.cend() && edit->text() == it->shown ? it->metric : typed;
}

std::optional<LoadedMetric::Entry> LoadedMetric::Find(const QLineEdit* edit) const
{
    const auto it = m_entries.constFind(edit);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

void LoadedMetric::Keep(const QLineEdit* edit, const std::optional<Entry>& entry)
{
    // An empty optional removes the entry, so the other edit also falls back to its typed value.
    if (entry)
        m_entries.insert(edit, *entry);
    else
        m_entries.remove(edit);
}

void SetEditChars(QLineEdit* edit, int chars)
{
    // Width of `chars` zeros in the edit's font, plus 12 pixels for frame and margins.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 12);
}

void FollowEnabled(QWidget* label, const QList<QWidget*>& controls) { new EnabledFollower(label, controls); }

// A `chars` of 0 leaves the width alone; the unit label gets the edit's parent.
QLabel* AddEditRow(QGridLayout* grid, int row, QLabel* label, QLineEdit* edit, const QString& unit, int chars)
{
    if (chars > 0)
        SetEditChars(edit, chars);
    QLabel* unitLabel = unit.isEmpty() ? nullptr : new QLabel(unit, edit->parentWidget());
    grid->addWidget(label, row, 0);
    grid->addLayout(unitLabel ? PackedRow({edit, unitLabel}) : PackedRow({edit}), row, 1);
    FollowEnabled(label, {edit});
    if (unitLabel)
        FollowEnabled(unitLabel, {edit});
    return unitLabel;
}

void AddRow(QGridLayout* grid, int row, QWidget* label, std::initializer_list<QWidget*> widgets)
{
    grid->addWidget(label, row, 0);
    grid->addLayout(PackedRow(widgets), row, 1);
    QList<QWidget*> texts, controls;
    if (qobject_cast<QLabel*>(label))
        texts.append(label);
    for (QWidget* w : widgets) {
        const auto* edit = qobject_cast<QLineEdit*>(w);
        if (qobject_cast<QLabel*>(w))
            texts.append(w);
        else if (!edit || !edit->isReadOnly())
            controls.append(w);
    }
    // With no controls, no follower is made: one would find no enabled control and dim the labels
    // for good.
    if (controls.isEmpty())
        return;
    for (QWidget* text : texts)
        FollowEnabled(text, controls);
}

void InstallPageKeyFilter(QWidget* widget)
{
    // Created once, owned by qApp, and installed for the whole application; later calls only mark
    // the widget.
    static PageKeyFilter* filter = nullptr;
    if (!filter) {
        filter = new PageKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
    widget->setProperty(kFilterProperty, true);
}

int SelectComboByData(QComboBox* combo, int value)
{
    const int count = combo->count();
    if (count == 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        // Item data is cut to signed 32 bits before comparing, so an item holding 4294967295
        // matches -1.
        if (qint32(combo->itemData(i).toLongLong()) == value) {
            combo->setCurrentIndex(i);
            return i;
        }
    }
    combo->setCurrentIndex(0);
    return 0;
}

int ComboData(const QComboBox* combo)
{
    // With nothing selected (index -1) the value is 0.
    return combo->currentIndex() < 0 ? 0 : qint32(combo->currentData().toLongLong());
}

FoldingRow::FoldingRow() : QBoxLayout(QBoxLayout::LeftToRight) {}

QList<QLayoutItem*> FoldingRow::ShownItems() const
{
    QList<QLayoutItem*> items;
    for (int i = 0; i < count(); ++i)
        if (!itemAt(i)->isEmpty())
            items << itemAt(i);
    return items;
}

// For 3 items with spacing 6 the gaps are 12; a negative spacing counts as 0.
int FoldingRow::Gaps(qsizetype items) const { return int(std::max<qsizetype>(0, items - 1)) * std::max(0, spacing()); }

// Sum of minimum widths, gaps and side margins: items of 80 and 50 with spacing 6 and no margins
// need 136.
int FoldingRow::SideBySideWidth() const
{
    const QList<QLayoutItem*> items = ShownItems();
    int width = Gaps(items.size());
    for (const QLayoutItem* item : items)
        width += item->minimumSize().width();
    const QMargins m = contentsMargins();
    return width + m.left() + m.right();
}

QSize FoldingRow::sizeHint() const
{
    // The size side by side, whichever way the row lies now.
    const QList<QLayoutItem*> items = ShownItems();
    QSize size(Gaps(items.size()), 0);
    for (const QLayoutItem* item : items) {
        const QSize hint = item->sizeHint();
        size.rwidth() += hint.width();
        size.setHeight(std::max(size.height(), hint.height()));
    }
    return size.grownBy(contentsMargins());
}

QSize FoldingRow::minimumSize() const
{
    // As narrow as the widest item (folded); the height a width needs comes from heightForWidth.
    QSize size;
    for (const QLayoutItem* item : ShownItems())
        size = size.expandedTo(item->minimumSize());
    return size.grownBy(contentsMargins());
}

int FoldingRow::heightForWidth(int width) const
{
    // Same test as in setGeometry, so the height asked for matches the layout that follows.
    const bool sideBySide = width >= SideBySideWidth();
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    const QList<QLayoutItem*> items = ShownItems();
    // Side by side the height is the tallest item; folded, it is the heights stacked plus the
    // gaps. At width 100 against 136, two items 20 high with spacing 6 give 46.
    int height = sideBySide ? 0 : Gaps(items.size());
    for (const QLayoutItem* item : items) {
        const int h =
            item->hasHeightForWidth() && !sideBySide ? item->heightForWidth(inner) : item->sizeHint().height();
        height = sideBySide ? std::max(height, h) : height + h;
    }
    return height + m.top() + m.bottom();
}

void FoldingRow::setGeometry(const QRect& rect)
{
    // The direction is set before QBoxLayout places the items in `rect`.
    const Direction wanted = rect.width() >= SideBySideWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (direction() != wanted)
        setDirection(wanted);
    QBoxLayout::setGeometry(rect);
}

QHBoxLayout* PackedRow(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    // The trailing stretch takes the spare width, so the widgets stay packed to the left.
    row->addStretch(1);
    return row;
}
