#pragma once
// A data group: one item renderer per item of a list, made by factories that a
// renderer function picks per item, laid out in equal cells: tiles that wrap
// into as many columns as asked (vertical), or one row of cells (horizontal).
//
//   auto* group = new DataGroup(parent);
//   group->setRendererFunction([](const QVariant& item) -> DataGroup::Factory {
//       return [](QWidget* p) -> QWidget* { return new MyRenderer(p); };
//   });
//   group->setTileSize(180, 250);
//   group->setRequestedColumnCount(4);
//   group->setDataProvider(items);
//
// Renderers are widgets that also implement DataRenderer. In virtual mode
// (the default) only the renderers of the visible cells, plus a margin, exist:
// scrolling hands renderers that left the view to items that entered it
// (the same factory only) and renderers without item are given a null
// QVariant. With the virtual mode off every item gets its renderer at once.
//
// A content header (setHeader) lies above the cells and scrolls with them.
// A press and release that no renderer takes selects the cell beneath
// (itemClicked; with selection on, also the selection and selectionChanged).
//
// The factory key: a factory that is a plain function pointer is known by
// its address, any other by the type of its target; renderers are reused only
// for items whose factory has the same key.
#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <functional>

class DataGroup;

class DataRenderer {
public:
    virtual ~DataRenderer() = default;
    // The item to show; a null QVariant when the renderer is taken away.
    virtual void setData(const QVariant& data) = 0;
    virtual QVariant data() const = 0;
    // The renderer's item is the group's selection (or no longer is).
    virtual void setSelected(bool selected) { (void)selected; }

    // Set by the group before setData: the group and the item's index.
    DataGroup* owner() const { return m_owner; }
    int itemIndex() const { return m_itemIndex; }

private:
    friend class DataGroup;
    DataGroup* m_owner = nullptr;
    int m_itemIndex = -1;
};

class DataGroup : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(QWidget* parent)>;
    using RendererFunction = std::function<Factory(const QVariant& item)>;
    enum class Orientation { Vertical, Horizontal };

    explicit DataGroup(QWidget* parent = nullptr);
    ~DataGroup() override;

    // Changing the function drops every renderer; new ones are made.
    void setRendererFunction(RendererFunction f);
    // Replaces the list; every renderer is bound anew.
    void setDataProvider(const QVariantList& items);
    // Replaces the list by `count` items that `itemAt` gives on demand: only
    // the items of the cells in view (and those that ask per item height) are
    // made, so a long list costs no per-item work up front.
    using ItemSource = std::function<QVariant(int index)>;
    void setDataSource(int count, ItemSource itemAt);
    // The whole list (a source is read in full the first time).
    const QVariantList& dataProvider() const;
    int length() const { return m_count; }
    // The item at an index (of the list or the source).
    QVariant itemAt(int index) const;
    void addItem(const QVariant& item);
    void removeItemAt(int index);
    // Drops every item, last first.
    void removeAll();

    void setOrientation(Orientation o);
    Orientation orientation() const { return m_orientation; }
    void setTileSize(int width, int height);
    int tileWidth() const { return m_tileWidth; }
    int tileHeight() const { return m_tileHeight; }
    // Columns of a vertical group (at least 1).
    void setRequestedColumnCount(int columns);
    int requestedColumnCount() const { return m_columns; }
    // Heights per item for a vertical group of one column (rows of their own
    // height); without one, or with several columns, every cell is tileHeight.
    using HeightFunction = std::function<int(const QVariant& item)>;
    void setItemHeightFunction(HeightFunction f);
    // Space between cells (both directions).
    void setGap(int gap);
    int gap() const { return m_gap; }
    // Centres the cells of a vertical group when they are narrower than the view.
    void setCentered(bool on);
    void setUseVirtualLayout(bool on);
    bool useVirtualLayout() const { return m_virtual; }
    // Extra pixels beyond the view, on each side, whose cells get renderers too.
    void setVirtualMargin(int px);
    // A widget above the cells (vertical groups), scrolling with them; its
    // height is its size hint unless setHeaderHeight gave one. nullptr: none.
    void setHeader(QWidget* header);
    QWidget* header() const { return m_header; }
    void setHeaderHeight(int h);
    int headerHeight() const;

    // Cell of an item in content coordinates.
    QRect cellRect(int index) const;
    // Index of the cell under a point of the viewport, or -1.
    int indexAt(const QPoint& viewportPos) const;
    QSize contentSize() const;
    int verticalScrollPosition() const;
    void setVerticalScrollPosition(int y);
    int horizontalScrollPosition() const;
    void setHorizontalScrollPosition(int x);
    // Scrolls so that the cell is in view.
    void ensureIndexIsVisible(int index);

    // The renderer of an item, when it has one now.
    QWidget* rendererAt(int index) const { return m_bound.value(index); }
    // Every renderer bound to an item now, in item order.
    QList<QWidget*> boundRenderers() const;
    // Renderers alive (bound and spare), and how many were ever made.
    int rendererCount() const;
    int rendererMadeCount() const { return m_madeCount; }

    void setSelectable(bool on) { m_selectable = on; }
    int selectedIndex() const { return m_selected; }
    // Sets the selection without selectionChanged.
    void setSelectedIndex(int index);

    // Places and binds the renderers now (it also happens on its own after
    // every change, at the next turn of the event loop or on a resize).
    void validateNow();

signals:
    void itemClicked(int index);
    // The user selected another item.
    void selectionChanged(int index);
    void rendererMade(QWidget* renderer);
    void scrolled();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // Called after a renderer is made and before its first item.
    virtual void rendererCreated(QWidget* renderer) { (void)renderer; }

private:
    static QString factoryKey(const Factory& f);
    QSize viewSize() const;
    void invalidate();
    void relayout();
    void updateScrollBars();
    void dropAllRenderers();
    void release(int index);
    QWidget* acquire(int index);
    void bind(QWidget* r, int index);
    void place(QWidget* r, int index);
    QPair<int, int> wantedRange() const;
    bool variableRows() const;
    const QList<int>& offsets() const;
    int rowAt(int y) const;
    int columns() const;
    int offsetX() const;

    RendererFunction m_rendererFunction;
    HeightFunction m_heightFunction;
    mutable QList<int> m_offsets;  // top of each row (and the end), gaps included
    mutable bool m_offsetsDirty = true;
    mutable QVariantList m_items;  // the list, or the source's items once read in full
    ItemSource m_source;           // when set, m_items is filled only on demand
    mutable bool m_itemsRead = true;
    int m_count = 0;
    Orientation m_orientation = Orientation::Vertical;
    int m_tileWidth = 100;
    int m_tileHeight = 100;
    int m_columns = 1;
    int m_gap = 0;
    bool m_centered = false;
    bool m_virtual = true;
    int m_margin = -1;  // -1: one cell
    QPointer<QWidget> m_header;
    int m_headerHeight = -1;
    QHash<int, QWidget*> m_bound;           // item index -> renderer
    QHash<QWidget*, QString> m_keys;        // renderer -> factory key
    QMultiHash<QString, QWidget*> m_spare;  // unbound renderers by key
    int m_madeCount = 0;
    bool m_pending = false;
    bool m_selectable = false;
    int m_selected = -1;
    QPoint m_pressPos;
    bool m_pressed = false;
};
