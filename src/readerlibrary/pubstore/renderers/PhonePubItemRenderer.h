#pragma once
// The issue renderers of the store and bookshelf grids. PhonePubItemRenderer
// is a full-width list row: cover at the left, name and issue tag, the status
// line above them, the badge at the right and, while the issue downloads, a
// progress bar under the tag. TabletPubItemRenderer (a tile) and
// DesktopPubItemRenderer (a larger tile) derive from it.
//
// A renderer follows the issue it shows: every change notice of the issue
// commits anew (texts, badge) and lays out again (status line, progress bar).
// A remote cover that loaded is kept as a PNG copy in the issue's folder under
// the last segment of its address, which the issue's cover address prefers
// from then on; a name that could leave the folder is not used, and only a
// complete picture is ever written, never over an existing copy. A cover that
// fails switches the issue to its plain cover pictures.
// A tap asks the owning grid for the issue's details popup.
#include <QPointer>
#include <QWidget>
#include <memory>
#include "platform/ui/DataGroup.h"
#include "readerlibrary/models/PublicationModel.h"

class ImageDisplay;
class MultiDpiImageSource;
class QLabel;

class PhonePubItemRenderer : public QWidget, public DataRenderer {
    Q_OBJECT
public:
    explicit PhonePubItemRenderer(QWidget* parent = nullptr);
    ~PhonePubItemRenderer() override;

    void setData(const QVariant& data) override;
    QVariant data() const override { return m_data; }

    static int PADDING();
    static int HGAP() { return PADDING(); }
    static int VGAP() { return PADDING(); }
    static int DECORATOR_SIZE();
    static constexpr int PROGRESS_HEIGHT = 8;
    static constexpr quint32 PROGRESS_TRACK_COLOR = 0xECF0F1;
    static constexpr quint32 PROGRESS_FILL_COLOR = 0x2980B9;
    static constexpr quint32 VIEW_COLOR = 0x27AE60;

    PublicationModelPtr pub() const { return _pub; }
    // Parts, for the screens and for tests.
    ImageDisplay* cover() const { return m_cover; }
    QLabel* nameDisplay() const { return _nameDisplay; }
    QLabel* issueTagDisplay() const { return _issueTagDisplay; }
    QLabel* statusDisplay() const { return _statusDisplay; }
    // The badge picture in use (nullptr: none).
    MultiDpiImageSource* badge() const { return m_badge; }
    QRect badgeRect() const { return m_badgeRect; }
    // The progress bar's track (null when no bar is shown) and its filled part.
    QRect progressRect() const { return m_progressRect; }
    QRect progressFillRect() const;
    // The cover's shadow rectangle (null when none is drawn).
    QRect shadowRect() const { return m_shadowRect; }
    // The status line's text and colour for an issue (empty in the customer
    // look); the colour is the one drawn, readable on the row's colour.
    static QPair<QString, quint32> statusFor(const PublicationModel& pub);
    // The badge for an issue.
    static MultiDpiImageSource* badgeFor(const PublicationModel& pub);
    // The file name a cover address may be kept under, or "" when it names no safe file.
    static QString localCopyName(const QString& source);
    // Runs the commit and the layout now (they also run on their own).
    void validateNow();

protected:
    // The cover box size and which of the issue's cover addresses is used.
    virtual QSize coverSize() const;
    virtual QString coverSourceOf(const PublicationModel& pub) const { return pub.bookshelfURL(); }
    virtual void layoutParts();
    virtual bool progressShown() const;
    void setupStatus(QLabel* label);
    void createNameDisplay();
    void createIssueTagDisplay();
    void createStatusLabel();
    void createInfoImage();
    void iconDisplayLoadHandler(bool ok, const QString& source, const QString& error);
    void configureInfoImage();
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    QSize sizeHint() const override;
    void scheduleCommit();
    void commitProperties();
    void drawBadgeAndProgress(QPainter& p);

    PublicationModelPtr _pub;
    QVariant m_data;
    bool _pubChanged = false;
    bool _nameIsArabic = false;
    bool _issueTagIsArabic = false;
    QLabel* _nameDisplay = nullptr;
    QLabel* _issueTagDisplay = nullptr;
    QLabel* _statusDisplay = nullptr;
    ImageDisplay* m_cover = nullptr;
    MultiDpiImageSource* m_badge = nullptr;
    QRect m_badgeRect;
    QRect m_progressRect;
    QRect m_shadowRect;
    quint32 m_rowColor = 0;
    bool m_commitPending = false;
    bool m_pressed = false;

private:
    // The status line before its colour is fitted to the row.
    static QPair<QString, quint32> statusTextAndColour(const PublicationModel& pub);
    void attachTo(const PublicationModelPtr& pub);
    void detach();
    void keepLocalCopy(const QString& source);
    std::weak_ptr<PublicationModel> m_listened;
    int m_listenerId = 0;
};

// A tile: the status line on top, the cover sitting on the bottom of its box,
// the name (two lines at most) under it, the badge in the cover's lower right
// corner and the progress bar under the name while 0 < percent < 100.
class TabletPubItemRenderer : public PhonePubItemRenderer {
    Q_OBJECT
public:
    explicit TabletPubItemRenderer(QWidget* parent = nullptr);

protected:
    QSize coverSize() const override;
    void layoutParts() override;
    bool progressShown() const override;
    QSize sizeHint() const override;
    void paintEvent(QPaintEvent*) override;
    void measureShadow();
};

// The desktop tile: 330 x 400, the issue's showcase picture drawn smoothed,
// font size 18.
class DesktopPubItemRenderer : public TabletPubItemRenderer {
    Q_OBJECT
public:
    explicit DesktopPubItemRenderer(QWidget* parent = nullptr);

protected:
    QSize coverSize() const override { return QSize(280, 300); }
    QString coverSourceOf(const PublicationModel& pub) const override { return pub.showcaseURL(); }
    QSize sizeHint() const override;
};
