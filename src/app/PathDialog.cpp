#include "app/PathDialog.h"

#include "app/DlgSelectMedia.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "platform/Volumes.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// What a typed path stands for: "~" and "~/..." are the home folder (the ~user forms are not), and only an
// absolute path counts, since a relative one would name a folder beside a working directory the user cannot
// see. Empty when the text names no folder to choose.
QString TypedPath(const QString& text)
{
    QString path = text;
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
        QString home = QDir::homePath();
        if (home.endsWith(QLatin1Char('/')) && text.size() > 1)
            home.chop(1);
        path = home + text.mid(1);
    }
    return QDir::isAbsolutePath(path) ? path : QString();
}

}  // namespace

CPathDialog::CPathDialog(const QString& title, const QString& ignored, bool removableOnly, QWidget* parent)
    : QDialog(parent), m_nRemovableOnly(removableOnly ? 1 : 0)
{
    Q_UNUSED(ignored);
    setWindowTitle(title);
    setSizeGripEnabled(true);

    m_lblTitle = new QLabel(title, this);
    m_lblTitle->setWordWrap(true);
    m_edtPath = new QLineEdit(this);

    // Files are listed too (a link to a folder may look like one); nothing in the tree can be renamed.
    m_model = new QFileSystemModel(this);
    m_model->setReadOnly(true);
    m_model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    m_model->setRootPath(QStringLiteral("/"));

    m_tree = new QTreeView(this);
    m_tree->setModel(m_model);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setHeaderHidden(true);
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->setMinimumSize(320, 300);
    m_tree->expand(m_model->index(QStringLiteral("/")));

    m_buttons = new QDialogButtonBox(this);
    m_btnOk =
        m_buttons->addButton(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("OK"), QStringLiteral("OK")),
                             QDialogButtonBox::AcceptRole);
    m_btnCancel = m_buttons->addButton(
        theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("CANCEL"), QStringLiteral("Cancel")),
        QDialogButtonBox::RejectRole);
    m_btnOk->setDefault(true);
    m_btnOk->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblTitle);
    layout->addWidget(m_edtPath);
    if (m_nRemovableOnly) {
        // Cards that nothing has mounted are not in the tree: they are offered here by their device.
        m_lstCards = new QListWidget(this);
        const QString notMounted =
            theApp.GetLangText(QStringLiteral("FORMAT"), QStringLiteral("NOTMOUNTED"), QStringLiteral("(not mounted)"));
        for (const platform::VolumeInfo& v : platform::ListRemovableDevices()) {
            auto* item =
                new QListWidgetItem(CVarnelApp::FormatString("%s  %s (%2.2fGB)  %s", v.device, v.label,
                                                             CDlgSelectMedia::TruncatedGiB(v.totalBytes),
                                                             v.mountPoint.isEmpty() ? notMounted : v.mountPoint),
                                    m_lstCards);
            item->setData(Qt::UserRole, v.mountPoint.isEmpty() ? v.device : v.mountPoint);
        }
        m_lstCards->setMaximumHeight(m_lstCards->fontMetrics().lineSpacing() * 5 + 2 * m_lstCards->frameWidth());
        layout->addWidget(m_lstCards);
        connect(m_lstCards, &QListWidget::currentRowChanged, this, &CPathDialog::OnCardChanged);
    }
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_buttons);

    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { OnSelChanged(current); });
    connect(m_edtPath, &QLineEdit::textChanged, this, &CPathDialog::OnChangeEditPath);
    connect(m_btnOk, &QPushButton::clicked, this, &CPathDialog::OnBnClickedOk);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Where cards are to be found: open the tree down to every removable volume.
    if (m_nRemovableOnly) {
        for (const platform::VolumeInfo& v : platform::ListVolumes()) {
            if (!v.removable)
                continue;
            for (QModelIndex i = m_model->index(v.mountPoint).parent(); i.isValid(); i = i.parent())
                m_tree->expand(i);
        }
    }
}

int CPathDialog::DoModal()
{
    m_nConfirmed = 0;
    ui::RunModal(*this);
    return m_nConfirmed ? 1 : -1;
}

int CPathDialog::ResolveShortcut(const QString& path, QString& target)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isSymLink() || !info.exists())  // exists() follows the link
        return 0;
    target = info.symLinkTarget();
    return target.isEmpty() ? 0 : 1;
}

int CPathDialog::IsInvalidPath(const QString& path, const CPathDialog* dlg)
{
    if (path.isEmpty())
        return 1;
    // Removable-only: exactly the mount point of a removable volume (not a folder on it, not a link to it), or
    // the device of a removable card that is not mounted.
    if (dlg && dlg->m_nRemovableOnly)
        return platform::RemovableDeviceAt(path) ? 0 : 1;
    // Normal: a folder, or a link that resolves to a folder.
    const QFileInfo info(path);
    if (info.isSymLink()) {
        QString target;
        return ResolveShortcut(path, target) && QFileInfo(target).isDir() ? 0 : 1;
    }
    return info.isDir() ? 0 : 1;
}

void CPathDialog::SelectPath(const QString& path)
{
    const QModelIndex index = m_model->index(path);
    if (!index.isValid())
        return;
    for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
        m_tree->expand(i);
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
}

void CPathDialog::OnSelChanged(const QModelIndex& current)
{
    QString path = current.isValid() ? m_model->filePath(current) : QString();
    const bool valid = !IsInvalidPath(path, this);
    if (!valid)
        path.clear();
    m_btnOk->setEnabled(valid);
    m_edtPath->setText(path);
}

void CPathDialog::OnCardChanged(int row)
{
    const QListWidgetItem* item = row >= 0 ? m_lstCards->item(row) : nullptr;
    if (!item)
        return;
    const QString path = item->data(Qt::UserRole).toString();
    m_btnOk->setEnabled(!IsInvalidPath(path, this));
    m_edtPath->setText(path);
}

void CPathDialog::OnChangeEditPath(const QString& text)
{
    m_strPath = TypedPath(text);
    // Removable-only: a listed card, or a path on one (which the caller then judges); anything else stays
    // unconfirmable however it was typed.
    const bool onCard = !m_nRemovableOnly || !IsInvalidPath(m_strPath, this)
                        || (!m_strPath.isEmpty() && platform::RemovableVolumeOfPath(m_strPath));
    m_btnOk->setEnabled(!m_strPath.isEmpty() && onCard);
}

void CPathDialog::OnBnClickedOk()
{
    m_strPath = TypedPath(m_edtPath->text());
    if (m_strPath.isEmpty())
        return;
    QString target;
    if (ResolveShortcut(m_strPath, target))
        m_strPath = target;
    m_nConfirmed = 1;
    accept();
}
