#include "app/VarnelApp.h"

#include "platform/Environment.h"
#include "platform/FileBatch.h"
#include "platform/FileRead.h"
#include "platform/ProfileFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdarg>

CVarnelApp theApp;

namespace {

const char* const kLanguageCodes[30] = {
    "en", "kr", "jp", "sp", "po", "pt", "cz", "da", "du", "fn", "hg", "it", "ru", "he", "ar",
    "tk", "fr", "fe", "cs", "ct", "gr", "hi", "ng", "rm", "se", "sl", "th", "uk", "uz", "vt",
};

struct EditionFolders {
    const char* vendor;
    const char* tool;
};

EditionFolders FoldersOf(int vender)
{
    switch (vender) {
    case 22:
    case 24:
        return {"Ostrel", "ConfigZarnok"};
    case 16:
        return {"Tamsel", "ConfigTarn"};
    case 11:
        return {"Brelmont", "ConfigOrlo"};
    case 25:
        return {"Brelmont", "ConfigOrlo for Fennic"};
    default:
        return {"Quarnix", "ConfigPemba"};
    }
}

// Only a regular file counts: opening a named pipe would wait for a writer. Nothing of it is read: one that holds
// any byte was opened and is too large for a rule of none.
bool CanOpenForReading(const QString& path)
{
    QByteArray none;
    const platform::ReadStatus status = platform::ReadRegularFile(path, 0, &none);
    return status == platform::ReadStatus::Read || status == platform::ReadStatus::TooLarge;
}

}  // namespace

const char* LanguageCode(int index) { return (index >= 0 && index < 30) ? kLanguageCodes[index] : "en"; }

QString ReadFailureText(platform::ReadStatus status, int error)
{
    switch (status) {
    case platform::ReadStatus::NotRegular:
        return theApp.GetLangText("MESSAGE", "SETTINGFILENOTREGULAR",
                                  "This is not a regular file (a folder, a pipe or a device); it is not read.");
    case platform::ReadStatus::Link:
        return theApp.GetLangText("MESSAGE", "LINKNOTFOLLOWED", "This is a symbolic link; it is not followed.");
    case platform::ReadStatus::OtherMount:
        return theApp.GetLangText("MESSAGE", "OTHERMOUNTNOTREAD",
                                  "This lies on another file system mounted into the card; it is not read.");
    case platform::ReadStatus::TooLarge:
        return theApp.GetLangText("MESSAGE", "SETTINGFILETOOLARGE",
                                  "The file is larger than 1 MiB; a settings file is far smaller.");
    case platform::ReadStatus::Read:
    case platform::ReadStatus::Missing:
    case platform::ReadStatus::Failed:
        break;
    }
    return theApp.GetLangText("MESSAGE", "SETTINGFILEUNREADABLE", "The file cannot be read (%s).")
        .replace(QLatin1String("%s"), platform::SystemErrorText(error));
}

CVarnelApp::CVarnelApp() { LoadEdition(platform::ExecutableFolder()); }

void CVarnelApp::LoadEdition(const QString& exeFolder)
{
    m_strExeFolder = exeFolder;
    m_strExeAppIni = m_strExeFolder + QStringLiteral("/App.ini");
    m_nVender = platform::ProfileGetInt(QStringLiteral("GUI"), QStringLiteral("Vender"), 0, m_strExeAppIni);
}

void CVarnelApp::InitUserSettings()
{
    const EditionFolders folders = FoldersOf(m_nVender);
    const QString appData = platform::AppDataFolder();
    if (!appData.isEmpty() && (QFileInfo(appData).isDir() || QDir().mkpath(appData))) {
        m_strUserFolder = QStringLiteral("%1/%2/%3/")
                              .arg(appData, QString::fromLatin1(folders.vendor), QString::fromLatin1(folders.tool));
        m_strUserAppIni = m_strUserFolder + QStringLiteral("App.ini");
        // Level by level; a level that cannot be made ends the walk (nothing is reported).
        for (int i = 1; i < m_strUserFolder.size(); ++i) {
            if (m_strUserFolder[i] != QLatin1Char('/'))
                continue;
            const QString level = m_strUserFolder.left(i + 1);
            if (!QFileInfo::exists(level) && !QDir().mkdir(level) && !QFileInfo(level).isDir())
                break;
        }
        // The first copy is whole or none: through the durable writer, only of a regular file (a failure is
        // ignored; the next start tries again).
        QByteArray exeAppIni;
        if (!CanOpenForReading(m_strUserAppIni)
            && platform::ReadRegularFile(m_strExeAppIni, platform::kMaxSettingsFileBytes, &exeAppIni)
                   == platform::ReadStatus::Read)
            platform::WriteWholeFile(m_strUserAppIni, exeAppIni);
    } else {
        m_strUserAppIni = m_strExeAppIni;
        m_strUserFolder.clear();
    }
    m_nLanguage = platform::ProfileGetInt(QStringLiteral("GUI"), QStringLiteral("Language"), 0, m_strUserAppIni);
    SetLanguageFile(m_strLangFile, m_nLanguage);
    {
        QMutexLocker lock(&m_langMutex);
        m_bLangDocRead = false;  // a start reads the language file afresh
    }
    // The name users see (it is also the display name): never the executable's. Not the display name
    // itself, which window titles would then carry after their own text.
    QCoreApplication::setApplicationName(ToolTitle());
}

QString CVarnelApp::ToolTitle() const
{
    if (IsEdition(11))
        return QStringLiteral("Orlo Ludo Config Tool");
    if (IsEdition(25))
        return QStringLiteral("Orlo Config Tool");
    return GetLangText(QStringLiteral("ETC"), QStringLiteral("TXCONFIG"), QStringLiteral("Configuration Tool"));
}

int CVarnelApp::SetLanguageFile(QString& path, int index) const
{
    path = LanguageFilePath(index);
    if (!CanOpenForReading(path))
        path = LanguageFilePath(0);
    return 1;
}

QString CVarnelApp::LanguageFilePath(int index) const
{
    return QStringLiteral("%1/selvolang_%2.ini").arg(m_strExeFolder, QString::fromLatin1(LanguageCode(index)));
}

bool CVarnelApp::HasLanguage(int index) const
{
    return qstrcmp(LanguageCode(index), "en") == 0 || CanOpenForReading(LanguageFilePath(index));
}

QString CVarnelApp::GetLangText(const QString& section, const QString& key, const QString& def) const
{
    QString text;
    {
        QMutexLocker lock(&m_langMutex);
        if (!m_bLangDocRead || m_strLangDocFile != m_strLangFile) {
            m_langDoc.Load(m_strLangFile);  // a missing file gives an empty document: every text its default
            m_strLangDocFile = m_strLangFile;
            m_bLangDocRead = true;
        }
        text = m_langDoc.GetString(section, key, def, 500);
    }
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    if (text.isEmpty() || text == QStringLiteral("0"))
        return def;
    return text;
}

QString CVarnelApp::FormatRaw(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    // QString::vasprintf formats numbers in the C locale.
    const QString s = QString::vasprintf(format, ap);
    va_end(ap);
    return s;
}

QString CVarnelApp::AppName() { return QCoreApplication::applicationName(); }
