#pragma once

#include <QString>
#include <QWidget>

class QPainter;

namespace tamsel::app {

// The line drawing of an empty page, 150 × 92: sound becoming text for "text.cursor", a video call
// becoming notes for "video" (names compared whole and case-sensitively), else that symbol large and
// thin at the centre (nothing when there is no such symbol).
class TeachingArt : public QWidget {
public:
    explicit TeachingArt(const QString& symbol, QWidget* parent = nullptr);

    static void paint(QPainter& painter, const QString& symbol, const QColor& ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

// An empty page's teaching block: the drawing, a serif title (24) and a paragraph (15), plain text.
class TeachingEmpty : public QWidget {
public:
    TeachingEmpty(const QString& title, const QString& bodyText, const QString& symbol,
                  QWidget* parent = nullptr);
};

// The hairline between sections of a page: glassEdge, 0.5 high, as wide as offered.
class DaylightRule : public QWidget {
public:
    explicit DaylightRule(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tamsel::app
