#pragma once
// The frame the calibration pickers share: a 480 x 270 child window that shows a camera picture scaled to its
// size (black without one) and draws its overlays over it through one off-screen image, so nothing flickers
// while the user drags. Texts are outlined (black around, white inside) and anchored at their top.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

// A box in picker pixels: left, top, right, bottom (right and bottom are the ends, not the last pixels).
struct PickerBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const PickerBox&, const PickerBox&) = default;
};

// A text a picker drew: its anchor, the text and whether the anchor is its right end.
struct PickerText {
    int x = 0;
    int y = 0;
    QString text;
    bool rightAligned = false;

    friend bool operator==(const PickerText&, const PickerText&) = default;
};

class CKvPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 270;

    explicit CKvPicker(QWidget* parent = nullptr);

    // Stores the picture to show from the next paint on; the caller repaints.
    void SetImagePath(const QString& path) { m_strImagePath = path; }
    // The whole content as the window shows it.
    QImage Render();
    // The texts of the last render, in the order they were drawn.
    const QList<PickerText>& Texts() const { return m_texts; }

    QString m_strImagePath;

protected:
    // Draws the whole content: first DrawBackground, then the picker's overlays and texts.
    virtual void DrawContent(QPainter& painter) = 0;

    // The picture scaled to 480 x 270 without keeping its aspect ratio; black when there is none, and black with
    // a line that says so at (3, 41) when the picture cannot be read.
    void DrawBackground(QPainter& painter);
    // `text` outlined with its top at y; x is its left end, or its right end when `rightAligned`.
    void DrawOutlinedText(QPainter& painter, int x, int y, const QString& text, bool rightAligned = false);
    // The hint lines at (3, 3) and, when given, (3, 22).
    void DrawHints(QPainter& painter, const QString& first, const QString& second = QString());

    void paintEvent(QPaintEvent* event) override;

private:
    QList<PickerText> m_texts;
    // The line shown when the picture cannot be read.
    QString m_strNotShown;
    // The picture decoded and scaled once per file version.
    QImage m_scaled;
    QString m_scaledPath;
    QDateTime m_scaledTime;
    qint64 m_scaledSize = -1;
};

// What storing a chosen calibration picture came to.
enum class PictureCopy { Copied, SameFile, Failed };

// Copies the picture `chosen` over `stored`. Only a regular file is read (a pipe or a device is never opened), no
// more of it than the largest picture file (platform::kMaxPictureFileBytes), and it is kept only as a JPEG picture
// of a coding and a size that camera-position detection reads (platform::CheckJpegPicture). The stored picture is
// replaced only once the whole copy is on the disk; a refused or failed copy leaves it as it was and puts the
// reason into `error`. Choosing the stored picture itself copies nothing.
PictureCopy StorePickerPicture(const QString& chosen, const QString& stored, QString* error = nullptr);

// Lets the user choose a JPEG picture and stores it as `stored`; reports a failed copy in a message box
// (parent `parent`). Returns the path the picker is to show: the chosen file, or empty when nothing was
// chosen or the copy failed.
QString SelectPickerPicture(QWidget* parent, const QString& stored);
