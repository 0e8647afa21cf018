/*
 * Runs the geofence map dialog: a web map beside a list of zones, with an address search above
 * them. Zone titles and points live in two lists set from outside through m_pZoneTitles and
 * m_pZonePoints, kept index for index, and list rows, map numbers (from 1) and deletions all use
 * that shared index. Add only asks the page for its drawn polygon. The answer arrives later
 * through the browser, which calls AddZone, RefreshZoneList and DrawNewZone in that order. Delete
 * redraws every zone from the lists, and Go or Enter hand the address to the geocoder, whose
 * finished signal centres the map or reports why it cannot.
 */
#include "map/DlgSetEventGeofencing.h"

#include "app/KvEdit.h"
#include "app/TextSplit.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "map/Geocoder.h"
#include "map/GeofenceZone.h"
#include "map/KvWebView2.h"
#include "platform/ProfileFile.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include <algorithm>

namespace {

// Colour, opacity and note are fields 3 to 5 of every description ZoneDescription builds;
// kNewTitle is what the title edit shows after each list refresh.
const char kZoneColour[] = "#ff0000";
constexpr int kZoneOpacity = 20;
const char kZoneNote[] = "KESTRIO\nTrigger";
const char kNewTitle[] = "Geofence";

// Looks up the translated text under section and key, falling back to `def`.
QString Text(const char* section, const char* key, const char* def)
{
    return theApp.GetLangText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(def));
}

QPushButton* Button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // With auto-default off on every button, Enter typed in an edit presses none of them, so Enter
    // in the address edit reaches OnEditReturn instead.
    button->setAutoDefault(false);
    return button;
}

// The "No." column: 40 px, or what a check box beside the highest zone number needs in the list's style
// and font, so no number is cut short.
int NumberColumnWidth(const QTableWidget* list)
{
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.font = list->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.checkState = Qt::Unchecked;
    option.text = QString::number(kMaxZones);
    const QSize cell = list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list);
    return std::max(40, cell.width() + (list->showGrid() ? 1 : 0));
}

}  // namespace

CDlgSetEventGeofencing::CDlgSetEventGeofencing(QWidget* parent) : QDialog(parent)
{
    // OnCreate must come first: OnInitDialog places m_browser in the layout and copies its
    // settings into the geocoder.
    OnCreate();
    OnInitDialog();
}

CDlgSetEventGeofencing::~CDlgSetEventGeofencing() = default;

int CDlgSetEventGeofencing::OnCreate()
{
    m_browser = new CKvWebView2(this);
    m_browser->setObjectName(QStringLiteral("map"));
    // The browser keeps the settings read here; with unusable settings it shows a note instead of
    // a map, and SayNoMap reports that note.
    m_browser->OnCreate(MapServiceSettings::Read());
    return 0;
}

void CDlgSetEventGeofencing::OnInitDialog()
{
    setWindowTitle(Text("EVENT", "GEOFENCE", "GEOFENCE"));
    m_edtAddress = new CKvEdit(this);
    m_edtAddress->m_nFilterMode = CKvEdit::FilterAll;
    m_btnGo = Button(QStringLiteral("Go"), this);
    m_btnSave = Button(Text("ETC", "SAVE", "Save"), this);
    m_btnSave->setEnabled(false);
    m_btnSave->hide();
    m_lblTitle = new QLabel(Text("EVENT", "TITLE", "Title"), this);
    m_lblTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edtTitle = new QLineEdit(this);
    m_edtTitle->setMaxLength(kMaxZoneTitleChars);
    m_btnAdd = Button(Text("ETC", "ADD", "Add"), this);
    m_btnDelete = Button(Text("ETC", "DELETE", "Delete"), this);
    m_btnClose = Button(Text("ETC", "CLOSE", "Close"), this);

    m_lstZones = new QTableWidget(0, 2, this);
    m_lstZones->setHorizontalHeaderLabels({Text("ETC", "NO", "No."), Text("EVENT", "TITLE", "Title")});
    m_lstZones->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_lstZones->horizontalHeader()->setStretchLastSection(true);
    m_lstZones->verticalHeader()->hide();
    m_lstZones->setShowGrid(true);
    // Set after setShowGrid, because the width adds one pixel for the grid line only when the grid
    // is shown.
    m_lstZones->setColumnWidth(0, NumberColumnWidth(m_lstZones));
    m_lstZones->setColumnWidth(1, 110);
    m_lstZones->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lstZones->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstZones->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* top = new QHBoxLayout;
    top->addWidget(m_edtAddress, 3);
    top->addWidget(m_btnGo);
    top->addStretch(1);
    top->addWidget(m_btnSave);
    top->addWidget(m_lblTitle);
    top->addWidget(m_edtTitle, 1);
    top->addWidget(m_btnAdd);
    top->addWidget(m_btnDelete);
    auto* side = new QVBoxLayout;
    side->addWidget(m_lstZones, 1);
    side->addWidget(m_btnClose);
    auto* body = new QHBoxLayout;
    body->addWidget(m_browser, 1);
    body->addLayout(side);
    auto* dialog = new QVBoxLayout(this);
    dialog->addLayout(top);
    dialog->addLayout(body, 1);
    // The zone list and Close below it share one width: 190, or more where Close's text needs it.
    const int sideWidth = std::max(190, m_btnClose->sizeHint().width());
    m_lstZones->setFixedWidth(sideWidth);
    m_btnClose->setFixedWidth(sideWidth);
    resize(1000, 640);

    m_geocoder = new CKvGeocoder(this);
    // The geocoder gets its own copy of the browser's settings, so searches go to the same map
    // service the map uses.
    m_geocoder->m_settings = m_browser->m_settings;
    connect(m_btnAdd, &QPushButton::clicked, this, &CDlgSetEventGeofencing::OnBnClickedAdd);
    connect(m_btnDelete, &QPushButton::clicked, this, &CDlgSetEventGeofencing::OnBnClickedDelete);
    connect(m_btnGo, &QPushButton::clicked, this, &CDlgSetEventGeofencing::OnBnClickedGo);
    // Close only rejects: the zone lists were edited in place, so nothing remains to be saved
    // here.
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_edtAddress, &CKvEdit::returnReported, this, &CDlgSetEventGeofencing::OnEditReturn);
    // A double-click on either column passes only the row.
    connect(m_lstZones, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnDblClkZoneList(row); });
    connect(m_geocoder, &CKvGeocoder::finished, this, &CDlgSetEventGeofencing::OnGeocoded);
    // The page answers Add at once or never (fewer than 3 points drawn): the user's next press, on a
    // control or on the map, ends the wait, so a later zone message cannot take the title. Add itself is
    // clicked on release and waits anew.
    qApp->installEventFilter(this);
}

bool CDlgSetEventGeofencing::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only presses count, not releases, and isAncestorOf also requires the same window, so a press
    // in a separate message box leaves the wait standing.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress)
        && m_browser->m_bAwaitingZone && watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(watched)))
        m_browser->m_bAwaitingZone = false;
    return QDialog::eventFilter(watched, event);
}

void CDlgSetEventGeofencing::RefreshZoneList()
{
    // Emptying the table first deletes the old items, so no check mark from before survives a
    // refresh and every row starts unchecked.
    m_lstZones->setRowCount(0);
    const int count = ZoneCount();
    m_lstZones->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        auto* number = new QTableWidgetItem(QString::number(i + 1));
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        number->setCheckState(Qt::Unchecked);
        // Safe to index: ZoneCount is 0 when m_pZoneTitles is null, so the loop runs only when the
        // list exists.
        auto* title = new QTableWidgetItem(m_pZoneTitles->at(i));
        title->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_lstZones->setItem(i, 0, number);
        m_lstZones->setItem(i, 1, title);
    }
    m_edtTitle->setText(QString::fromLatin1(kNewTitle));
    // Add is enabled only below kMaxZones; OnZoneMessage also refuses a zone at that count, in
    // case an answer still arrives.
    m_btnAdd->setEnabled(count < kMaxZones);
}

void CDlgSetEventGeofencing::AddZone(const QString& zone)
{
    // Without both lists there is nowhere to store the zone, and it is dropped.
    if (!m_pZoneTitles || !m_pZonePoints)
        return;
    m_pZoneTitles->append(ZoneTitle());
    // OnZoneMessage ends every point with a comma, so "a,b,c,d," is stored as "a,b,c,d".
    m_pZonePoints->append(zone.endsWith(QLatin1Char(',')) ? zone.chopped(1) : zone);
}

QString CDlgSetEventGeofencing::ZoneDescription(const QString& title, int number, const QString& points) const
{
    // The page splits the description at commas: a comma of a title must not shift the fields.
    QString shown = title;
    shown.replace(QLatin1Char(','), QLatin1Char(' '));
    // For example, title "North,Gate" and number 2 give "North Gate,2," followed by colour,
    // opacity and note, each ending with a comma; the points are then appended in degrees.
    QString text = CVarnelApp::FormatString("%s,%d,%s,%d,%s,", shown, number, kZoneColour, kZoneOpacity, kZoneNote);
    QStringList items;
    SplitCommaList(points, items);
    // Items are read in pairs, so with 5 items only (0,1) and (2,3) are used and the lone last
    // item is skipped.
    for (qsizetype j = 0; j + 1 < items.size(); j += 2) {
        double lat = 0;
        double lng = 0;
        if (ZonePointDegrees(items[j], items[j + 1], lat, lng))  // a point that is none is left out
            text += CVarnelApp::FormatString("%.5f,%.5f,", lat, lng);
    }
    return text;
}

void CDlgSetEventGeofencing::DrawNewZone(const QString& zone)
{
    const int count = ZoneCount();
    // The new zone is the last one, so its number is the count: after the third zone is added, it
    // is drawn as 3.
    if (count == 0)
        return;
    m_browser->CallPage("addGeofence", ZoneDescription(m_pZoneTitles->last(), count, zone));
    // Clears the points the user drew, so the next Add starts from an empty drawing.
    m_browser->CallPage("clearPath");
}

void CDlgSetEventGeofencing::DrawAllZones()
{
    for (int i = 0; i < ZoneCount(); ++i)
        m_browser->CallPage("addGeofence", ZoneDescription(m_pZoneTitles->at(i), i + 1, m_pZonePoints->value(i)));
    // Refreshing also resets the title edit, so a redraw after Delete leaves "Geofence" in it.
    RefreshZoneList();
}

QString CDlgSetEventGeofencing::ZoneTitle() const { return platform::ProfileSettledText(m_edtTitle->text()); }

bool CDlgSetEventGeofencing::SayNoMap()
{
    const QString reason = m_browser->NoMapReason();
    // A null reason means the map has started.
    if (reason.isNull())
        return false;
    Message("NOMAPSHOWN", "No map is shown, so no zone can be added or deleted.\n%s", reason);
    return true;
}

void CDlgSetEventGeofencing::OnBnClickedAdd()
{
    if (SayNoMap())
        return;
    // The title is checked after it is settled, so a title made only of blanks or quotes counts as
    // empty.
    const QString title = ZoneTitle();
    if (title.isEmpty()) {
        Message("INPUTTITLE", "Please enter a title");
        return;
    }
    if (title.contains(QLatin1Char(','))) {
        Message("TITLECOMMA", "A title cannot contain a comma.");
        return;
    }
    // The flag is set before the call; the browser clears it when the zone answer arrives, and
    // eventFilter clears it at the user's next press.
    m_browser->m_bAwaitingZone = true;
    m_browser->CallPage("getGeofenceArray");
}

void CDlgSetEventGeofencing::OnBnClickedDelete()
{
    if (SayNoMap() || !m_pZoneTitles || !m_pZonePoints)
        return;
    // Rows are removed from the bottom up, so removing one never shifts the rows still to be
    // checked.
    for (int row = m_lstZones->rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem* number = m_lstZones->item(row, 0);
        if (!number || number->checkState() != Qt::Checked)
            continue;
        m_lstZones->removeRow(row);
        // Table row and list index match because RefreshZoneList builds one row per title in list
        // order; the size checks only keep removeAt inside the lists.
        if (row < m_pZoneTitles->size())
            m_pZoneTitles->removeAt(row);
        if (row < m_pZonePoints->size())
            m_pZonePoints->removeAt(row);
    }
    // The map is cleared and every remaining zone redrawn, so numbers close up: with zones 1 to 3
    // and zone 2 deleted, the old zone 3 is drawn as 2.
    m_browser->CallPage("removeGeofenceAll");
    DrawAllZones();
}

void CDlgSetEventGeofencing::OnBnClickedGo() { FindAddress(); }

void CDlgSetEventGeofencing::OnEditReturn() { FindAddress(); }

void CDlgSetEventGeofencing::FindAddress()
{
    // While a request runs, Go and Enter are both ignored; OnGeocoded ends the wait.
    if (m_geocoder->IsBusy())
        return;
    // Go stays disabled until OnGeocoded, which the geocoder triggers for every request, including
    // one with no service URL.
    m_btnGo->setEnabled(false);
    m_geocoder->GeocodeAddress(m_edtAddress->text());
}

void CDlgSetEventGeofencing::OnGeocoded(int outcome, double lat, double lng, const QString& reason)
{
    m_btnGo->setEnabled(true);
    if (outcome == CKvGeocoder::Found)
        m_browser->CallPage("gotoAddress", CVarnelApp::FormatString("%.5f,%.5f", lat, lng));
    else if (outcome == CKvGeocoder::NotFound)
        Message("NORESULTLOCATION", "No results found for location search request.");
    else
        Message("MAPNOANSWER", "The map service could not be reached (%s).", m_browser->m_settings.Scrub(reason));
}

void CDlgSetEventGeofencing::OnDblClkZoneList(int row)
{
    // The lists may have changed since the row was drawn, so the row is checked against the points
    // list.
    if (!m_pZonePoints || row < 0 || row >= m_pZonePoints->size())
        return;
    QStringList items;
    SplitCommaList(m_pZonePoints->at(row), items);
    double lat = 0;
    double lng = 0;
    // Centres on the zone's first point, converted from the stored ddmm form to degrees; a zone
    // whose first point is unusable is not centred on.
    if (items.size() < 2 || !ZonePointDegrees(items[0], items[1], lat, lng))
        return;
    m_browser->CallPage("gotoAddress", CVarnelApp::FormatString("%.5f,%.5f", lat, lng));
}

void CDlgSetEventGeofencing::Message(const char* key, const char* def, const QString& detail)
{
    QString text = Text("MESSAGE", key, def);
    // Every "%s" in the translated text becomes `detail`; a null detail leaves the text as it is.
    if (!detail.isNull())
        text.replace(QLatin1String("%s"), detail);
    ui::MessageBox(this, text, Text("EVENT", "GEOFENCE", "Geofence"), ui::MB_OK, ui::MB_ICONINFORMATION);
}
