#pragma once
// The save-target chooser: up to four removable cards that bear the tool's card label, or any folder
// picked with the folder browser. The result is the target's root with a trailing '/', or empty.

#include <QDialog>
#include <QString>

class QGroupBox;
class QPushButton;

class CDlgSelectMedia : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSelectMedia(QWidget* parent = nullptr);

    // Empties the result and the window title and sets the texts (the cards are listed when shown).
    void OnInitDialog();
    // Lists the removable volumes labelled "KAVLN" on the four drive buttons, in device order.
    void ScanDrives();

    // The label the format gives the cards; only cards that bear it, in this case, are offered.
    static constexpr const char* CardLabel = "KAVLN";
    // Bytes as GiB truncated to two decimals (7.999 GiB gives 7.99).
    static double TruncatedGiB(quint64 bytes);
    // `path` with exactly one '/' at its end ("/" stays "/").
    static QString WithTrailingSlash(const QString& path);

    QString m_strDriveRoots[4];  // mount point shown on each drive button; empty for an unused button
    QString m_strResult;         // the chosen target; empty when nothing was chosen

    QGroupBox* m_grpMedia = nullptr;
    QGroupBox* m_grpFolder = nullptr;
    QPushButton* m_btnMedia[4] = {};
    QPushButton* m_btnFolder = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnMediaButton(int index);
    void OnSelectFolder();
};
