#pragma once
// The folder browser: a path edit above a tree of the file system, with OK and Cancel. In its normal mode
// any folder can be chosen; in its removable-only mode the tree enables OK only on the mount point of a
// removable volume, a list of the removable cards, mounted or not, offers each card by its mount point
// or, when it is not mounted, by its device, and a typed path enables OK only when it is a listed card or a
// path on one. In both modes a typed path must be absolute; "~" and "~/..." stand for the home folder.
// Symbolic links stand in for shortcuts: a link to a folder is chosen as its target.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QPushButton;
class QTreeView;

class CPathDialog : public QDialog {
    Q_OBJECT
public:
    // `title` is shown above the tree; `ignored` is the initial selection, which is always empty.
    CPathDialog(const QString& title, const QString& ignored, bool removableOnly, QWidget* parent = nullptr);

    // Runs the browser through ui::RunModal. 1 when the user confirmed with OK (m_strPath holds the
    // result), -1 otherwise (Cancel, Escape, the close box).
    int DoModal();

    // Nonzero when `path` may not be chosen in the tree. `dlg` gives the mode; nullptr is the normal mode.
    static int IsInvalidPath(const QString& path, const CPathDialog* dlg);

    // 1 when `path` is a symbolic link whose target exists; `target` then receives the target's absolute path.
    static int ResolveShortcut(const QString& path, QString& target);

    // Selects `path` in the tree (as the user would), when the tree holds it.
    void SelectPath(const QString& path);

    QString m_strPath;     // the result
    int m_nConfirmed = 0;  // 1 once OK was pressed
    int m_nRemovableOnly = 0;

    QLabel* m_lblTitle = nullptr;
    QLineEdit* m_edtPath = nullptr;
    QListWidget* m_lstCards = nullptr;  // removable-only mode: the cards, each with its size
    QTreeView* m_tree = nullptr;
    QFileSystemModel* m_model = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;

private:
    void OnSelChanged(const QModelIndex& current);
    void OnCardChanged(int row);
    void OnChangeEditPath(const QString& text);
    void OnBnClickedOk();
};
