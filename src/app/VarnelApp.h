#pragma once
// The application object: the edition, the folders, the language file and every display text.

#include "platform/FileRead.h"
#include "platform/ProfileFile.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <tuple>
#include <type_traits>

class CVarnelApp {
public:
    CVarnelApp();

    // Reads the edition from the App.ini in `exeFolder`. Runs once at construction; tests call it again
    // to take another executable folder.
    void LoadEdition(const QString& exeFolder);

    // Builds the per-user folder and its App.ini, reads the language index and picks the language file.
    void InitUserSettings();

    // The display text of `section`/`key` in the current language; `def` when the file has none. The language
    // file is read once and kept: again only when the language file changes or the tool starts
    // (InitUserSettings).
    QString GetLangText(const QString& section, const QString& key, const QString& def) const;

    // Sets `path` to the language file of `index` (English outside 0..29 or when the file is missing).
    int SetLanguageFile(QString& path, int index) const;
    // The file of language `index` beside the executable (the English one outside 0..29), there or not.
    QString LanguageFilePath(int index) const;
    // Whether language `index` can be shown: English always (its texts are the callers' defaults), any other
    // only while its file is there.
    bool HasLanguage(int index) const;

    // printf-style formatting in the C locale, whatever the user's locale ("%.5f" always prints a dot).
    // QString arguments go with %s.
    template <class... Args> static QString FormatString(const char* format, const Args&... args)
    {
        auto held = std::make_tuple(Hold(args)...);
        return std::apply([format](const auto&... h) { return FormatRaw(format, Raw(h)...); }, held);
    }

    // Whether the edition is one of `editions`.
    template <class... N> bool IsEdition(N... editions) const { return ((m_nVender == editions) || ...); }

    // The tool's title in this edition: the main window's title and the application's name.
    QString ToolTitle() const;

    // The application's name, which a window without a title of its own shows and which captions some boxes:
    // the tool's title once the language is chosen (InitUserSettings makes it so); before that the
    // executable's file name without its extension.
    static QString AppName();

    QString m_strLangFile;
    int m_nVender = 0;
    int m_nLanguage = 0;
    QString m_strExeFolder;
    QString m_strExeAppIni;
    QString m_strUserAppIni;
    QString m_strUserFolder;

private:
    // The language file as read, with the path it was read from; guarded by m_langMutex, since texts are
    // asked for from more than one thread.
    mutable QMutex m_langMutex;
    mutable platform::ProfileDocument m_langDoc;
    mutable QString m_strLangDocFile;
    mutable bool m_bLangDocRead = false;

    static QString FormatRaw(const char* format, ...);
    static QByteArray Hold(const QString& s) { return s.toUtf8(); }
    template <class T> static T Hold(const T& v) requires std::is_arithmetic_v<T> || std::is_pointer_v<T> { return v; }
    static const char* Raw(const QByteArray& b) { return b.constData(); }
    template <class T> static T Raw(const T& v) { return v; }
};

extern CVarnelApp theApp;

// The two-letter code of a language index ("en" outside 0..29).
const char* LanguageCode(int index);

// Why a read of a file that gave `status` and `error` took nothing, as a box says it, in the current language.
// The size rule it names is that of a settings file.
QString ReadFailureText(platform::ReadStatus status, int error);
