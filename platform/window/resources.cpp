// Resources from the program's own tables.
//
// Not implemented: resources by name (only numbers), languages, and more than one module.

#include "window/resources.h"
#include "window_internal.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <optional>

namespace {

const RESOURCE* Table = nullptr;
std::size_t TableSize = 0;

WORD Number(LPCWSTR name) {
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    return value <= 0xFFFF ? static_cast<WORD>(value) : 0;
}

// The program's icon, decoded from its images when a window first shows it. Windows off a display
// never do, so a start there does not pay for the decoding.
class IconGroupEngine : public QIconEngine {
  public:
    explicit IconGroupEngine(const ICONGROUP* group) : group_(group) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Decoded().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Decoded().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Decoded().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new IconGroupEngine(group_); }

  private:
    const QIcon& Decoded() {
        if (!decoded_) {
            decoded_.emplace();
            for (int k = 0; k < group_->count; ++k) {
                QPixmap image;
                image.loadFromData(group_->images[k].png,
                                   static_cast<uint>(group_->images[k].bytes), "PNG");
                decoded_->addPixmap(image);
            }
        }
        return *decoded_;
    }

    const ICONGROUP* group_;
    std::optional<QIcon> decoded_;
};

} // namespace

void SetProgramResources(HINSTANCE, const RESOURCE* table, std::size_t count) {
    Table = table;
    TableSize = count;
    EnsureApplication();
    // A table without an icon group leaves the windows without an icon, not with an old table's.
    QIcon icon;
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].type != RESOURCE_TYPE_GROUP_ICON) continue;
        icon = QIcon(new IconGroupEngine(static_cast<const ICONGROUP*>(table[i].data)));
        break;
    }
    QApplication::setWindowIcon(icon);
}

HRSRC FindResourceW(HMODULE, LPCWSTR lpName, LPCWSTR lpType) {
    const WORD id = Number(lpName);
    const WORD type = Number(lpType);
    for (std::size_t i = 0; i < TableSize; ++i)
        if (Table[i].id == id && Table[i].type == type)
            return reinterpret_cast<HRSRC>(const_cast<RESOURCE*>(&Table[i]));
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
    return hResInfo ? const_cast<void*>(reinterpret_cast<const RESOURCE*>(hResInfo)->data)
                    : nullptr;
}

void* LockResource(HGLOBAL hResData) {
    return hResData;
}
