#pragma once
// The map dialog of the geofence page: the zones on a web map and in a list. The user draws a polygon on
// the map and adds it under a title, deletes checked zones, and centres the map on a zone or on an address.
// It edits the page's two zone lists in place: every change stands when it closes.

#include <QDialog>
#include <QStringList>

class CKvEdit;
class CKvGeocoder;
class CKvWebView2;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CDlgSetEventGeofencing : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog and starts its browser; the zone lists must be set before it runs.
    explicit CDlgSetEventGeofencing(QWidget* parent = nullptr);
    ~CDlgSetEventGeofencing() override;

    // Lists the zones, resets the title to "Geofence", allows Add below 20 zones.
    void RefreshZoneList();
    // Appends a zone under the title edit's text as the settings file gives it back (ZoneTitle); `zone` is its
    // point text with a trailing comma.
    void AddZone(const QString& zone);
    // Draws the last zone on the map (its points `zone`) and clears the drawn points.
    void DrawNewZone(const QString& zone);
    // Draws every zone, numbered from 1, then lists them.
    void DrawAllZones();
    int ZoneCount() const { return m_pZoneTitles ? int(m_pZoneTitles->size()) : 0; }

    QStringList* m_pZoneTitles = nullptr;
    QStringList* m_pZonePoints = nullptr;

    CKvWebView2* m_browser = nullptr;
    CKvGeocoder* m_geocoder = nullptr;
    QTableWidget* m_lstZones = nullptr;
    QLabel* m_lblTitle = nullptr;
    QLineEdit* m_edtTitle = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnDelete = nullptr;
    CKvEdit* m_edtAddress = nullptr;
    QPushButton* m_btnGo = nullptr;
    QPushButton* m_btnSave = nullptr;  // hidden and disabled
    QPushButton* m_btnClose = nullptr;

    void OnBnClickedAdd();
    void OnBnClickedDelete();
    void OnBnClickedGo();
    void OnEditReturn();
    void OnDblClkZoneList(int row);

protected:
    // Any key or mouse press in the dialog (the map included) ends the wait for an answer to Add.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The title edit's text as a zone title: without the surrounding blanks and enclosing double quotes that
    // the settings file drops, so the list shows what the next open gives. Add refuses an empty one.
    QString ZoneTitle() const;
    // While no map is shown, says why (zones are added and deleted on the map) and returns true.
    bool SayNoMap();
    int OnCreate();
    void OnInitDialog();
    // The description addGeofence draws: title, number, colour, opacity, note, then the points in degrees.
    QString ZoneDescription(const QString& title, int number, const QString& points) const;
    void FindAddress();
    void OnGeocoded(int outcome, double lat, double lng, const QString& reason);
    void Message(const char* key, const char* def, const QString& detail = QString());
};
