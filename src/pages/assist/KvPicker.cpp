#include "pages/assist/KvPicker.h"

#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "platform/FileBatch.h"
#include "platform/FileRead.h"
#include "platform/PictureFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

CKvPicker::CKvPicker(QWidget* parent)
    : QWidget(parent), m_strNotShown(theApp.GetLangText(QStringLiteral("EVENT"), QStringLiteral("IMAGENOTSHOWN"),
                                                        QStringLiteral("The picture cannot be shown.")))
{
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage CKvPicker::Render()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font());
    m_texts.clear();
    DrawContent(painter);
    return image;
}

void CKvPicker::paintEvent(QPaintEvent*)
{
    const QImage content = Render();
    QPainter(this).drawImage(0, 0, content);
}

void CKvPicker::DrawBackground(QPainter& painter)
{
    const QFileInfo file(m_strImagePath);
    if (m_strImagePath.isEmpty()) {
        painter.fillRect(0, 0, kWidth, kHeight, Qt::black);
        return;
    }
    // Decoded again only when the file changed since the last paint, straight to the window's size: a JPEG
    // picture is decoded at a fraction of its size, so that no picture is too large to be shown.
    if (!file.isFile()) {
        m_scaled = QImage();
        m_scaledPath.clear();
    } else if (m_scaledPath != m_strImagePath || m_scaledTime != file.lastModified() || m_scaledSize != file.size()) {
        QImageReader reader(m_strImagePath);
        reader.setAutoTransform(false);
        reader.setScaledSize(QSize(kWidth, kHeight));
        const QImage picture = reader.read();
        m_scaled = picture.isNull() ? QImage()
                                    : picture.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                          .convertToFormat(QImage::Format_RGB32);
        m_scaledPath = m_strImagePath;
        m_scaledTime = file.lastModified();
        m_scaledSize = file.size();
    }
    if (!m_scaled.isNull()) {
        painter.drawImage(0, 0, m_scaled);
        return;
    }
    painter.fillRect(0, 0, kWidth, kHeight, Qt::black);
    DrawOutlinedText(painter, 3, 41, m_strNotShown);
}

void CKvPicker::DrawOutlinedText(QPainter& painter, int x, int y, const QString& text, bool rightAligned)
{
    m_texts.append({x, y, text, rightAligned});
    const QFontMetrics metrics(painter.font());
    const int left = rightAligned ? x - metrics.horizontalAdvance(text) : x;
    const int baseline = y + metrics.ascent();
    painter.setPen(Qt::black);
    painter.drawText(left, baseline - 1, text);
    painter.drawText(left + 1, baseline, text);
    painter.drawText(left, baseline + 1, text);
    painter.drawText(left - 1, baseline, text);
    painter.setPen(Qt::white);
    painter.drawText(left, baseline, text);
}

void CKvPicker::DrawHints(QPainter& painter, const QString& first, const QString& second)
{
    DrawOutlinedText(painter, 3, 3, first);
    if (!second.isNull())
        DrawOutlinedText(painter, 3, 22, second);
}

namespace {

// Why the file `path` is not kept as a picture, in the current language; empty when it is one. `bytes` gets the
// picture. No more than the largest picture is ever read, and a file that does not begin as a JPEG picture is not
// read further.
QString ReadPickerPicture(const QString& path, QByteArray* bytes)
{
    int error = 0;
    // A JPEG picture's start marker and the marker after it, in a read that any regular file takes (a file of the
    // kernel may take only whole words).
    constexpr qint64 kStartBytes = 4096;
    platform::ReadStatus read = platform::ReadRegularFileStart(path, kStartBytes, bytes, &error);
    const QString notJpeg = theApp.GetLangText(QStringLiteral("MESSAGE"), QStringLiteral("IMAGENOTJPEG"),
                                               QStringLiteral("The file is not a JPEG picture."));
    if (read == platform::ReadStatus::Read && !platform::StartsAsJpeg(*bytes))
        return notJpeg;
    if (read == platform::ReadStatus::Read)
        read = platform::ReadRegularFile(path, platform::kMaxPictureFileBytes, bytes, &error);
    const int side = platform::kMaxPictureSide;
    if (read == platform::ReadStatus::TooLarge) {
        return theApp
            .GetLangText(QStringLiteral("MESSAGE"), QStringLiteral("IMAGETOOLARGE"),
                         QStringLiteral("The file is larger than %1 MiB, more than any camera picture of up to %2 x %3 "
                                        "pixels takes."))
            .arg(platform::kMaxPictureFileBytes >> 20)
            .arg(side)
            .arg(side);
    }
    if (read != platform::ReadStatus::Read)
        return ReadFailureText(read, error);
    int width = 0;
    int height = 0;
    switch (platform::CheckJpegPicture(*bytes, &width, &height)) {
    case platform::PictureCheck::Jpeg:
        return QString();
    case platform::PictureCheck::NotJpeg:
        return notJpeg;
    case platform::PictureCheck::OtherCoding:
        return theApp.GetLangText(
            QStringLiteral("MESSAGE"), QStringLiteral("IMAGECODING"),
            QStringLiteral("The picture is not coded as a baseline or progressive JPEG picture with Huffman coding."));
    case platform::PictureCheck::ImpossibleSize:
        break;
    }
    return theApp
        .GetLangText(QStringLiteral("MESSAGE"), QStringLiteral("IMAGESIZE"),
                     QStringLiteral("The picture is %1 x %2 pixels; pictures of up to %3 x %4 pixels can be read."))
        .arg(width)
        .arg(height)
        .arg(side)
        .arg(side);
}

}  // namespace

PictureCopy StorePickerPicture(const QString& chosen, const QString& stored, QString* error)
{
    const QFileInfo source(chosen);
    const QFileInfo target(stored);
    if (target.exists() && source.exists() && source.canonicalFilePath() == target.canonicalFilePath())
        return PictureCopy::SameFile;

    // Only a regular file is read (a pipe or a device chosen in the file dialog is never opened), and it is kept
    // only as a JPEG picture that detection reads.
    QByteArray bytes;
    const QString refused = ReadPickerPicture(chosen, &bytes);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return PictureCopy::Failed;
    }
    // Written beside the stored picture and renamed over it once complete.
    QDir().mkpath(target.absolutePath());
    return platform::WriteWholeFile(stored, bytes, error) ? PictureCopy::Copied : PictureCopy::Failed;
}

QString SelectPickerPicture(QWidget* parent, const QString& stored)
{
    const QString chosen = ui::GetOpenFileName(parent, QStringLiteral("jpg File (*.jpg)"));
    if (chosen.isEmpty())
        return QString();
    QString error;
    if (StorePickerPicture(chosen, stored, &error) == PictureCopy::Failed) {
        ui::ToolMessage(parent,
                        theApp.GetLangText(QStringLiteral("MESSAGE"), QStringLiteral("COPYIMAGEFAIL"),
                                           QStringLiteral("The picture could not be copied."))
                            + QLatin1Char('\n') + error,
                        ui::MB_OK, ui::MB_ICONERROR);
        return QString();
    }
    return chosen;
}
