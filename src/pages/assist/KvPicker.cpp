#include "pages/assist/KvPicker.h"

#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "platform/FileBatch.h"
#include "platform/FileRead.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

#include <limits>

CKvPicker::CKvPicker(QWidget* parent) : QWidget(parent)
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
    if (m_strImagePath.isEmpty() || !file.isFile()) {
        painter.fillRect(0, 0, kWidth, kHeight, Qt::black);
        return;
    }
    // Decoded again only when the file changed since the last paint.
    if (m_scaledPath != m_strImagePath || m_scaledTime != file.lastModified() || m_scaledSize != file.size()) {
        QImageReader reader(m_strImagePath);
        reader.setAutoTransform(false);
        const QImage picture = reader.read();
        m_scaled = picture.isNull() ? QImage()
                                    : picture.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                          .convertToFormat(QImage::Format_RGB32);
        m_scaledPath = m_strImagePath;
        m_scaledTime = file.lastModified();
        m_scaledSize = file.size();
    }
    if (m_scaled.isNull())
        painter.fillRect(0, 0, kWidth, kHeight, Qt::black);
    else
        painter.drawImage(0, 0, m_scaled);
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

PictureCopy StorePickerPicture(const QString& chosen, const QString& stored, QString* error)
{
    const QFileInfo source(chosen);
    const QFileInfo target(stored);
    if (target.exists() && source.exists() && source.canonicalFilePath() == target.canonicalFilePath())
        return PictureCopy::SameFile;

    // Only a regular file is read: a pipe or a device chosen in the file dialog is never opened.
    QByteArray bytes;
    int readError = 0;
    const platform::ReadStatus read =
        platform::ReadRegularFile(chosen, std::numeric_limits<qint64>::max(), &bytes, &readError);
    if (read != platform::ReadStatus::Read) {
        if (error)
            *error = ReadFailureText(read, readError);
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
