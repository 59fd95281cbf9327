// Resources from the program's own tables.
//
// Not implemented: resources by name (only numbers), languages, and more than one module.

#include "resources.h"
#include "window_internal.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

namespace {

// Lookups search one table that SetProgramResources stores by pointer, not by copy. The handles
// FindResourceW gives out point into it, so it must stay in place while they are used. Until it is
// set, TableSize is 0 and every lookup gives null.
const RESOURCE* Table = nullptr;
std::size_t TableSize = 0;

// A number travels in the pointer value itself: 101 comes back as 101, while anything above
// 0xFFFF, such as a real string's address, becomes 0.
WORD Number(LPCWSTR name) {
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    return value <= 0xFFFF ? static_cast<WORD>(value) : 0;
}

} // namespace

void SetProgramResources(HINSTANCE, const RESOURCE* table, std::size_t count) {
    Table = table;
    TableSize = count;
    // Must come before the loop, as a QPixmap needs the application object to exist.
    EnsureApplication();
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].type != RESOURCE_TYPE_GROUP_ICON) continue;
        const auto* group = static_cast<const ICONGROUP*>(table[i].data);
        QIcon icon;
        for (int k = 0; k < group->count; ++k) {
            QPixmap image;
            image.loadFromData(group->images[k].png, static_cast<uint>(group->images[k].bytes),
                               "PNG");
            icon.addPixmap(image);
        }
        QApplication::setWindowIcon(icon);
        // Only the first icon group in table order becomes the window icon.
        break;
    }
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
    // A null handle from a failed find passes through as null. The cast only drops const: the data
    // is still the table's own.
    return hResInfo ? const_cast<void*>(reinterpret_cast<const RESOURCE*>(hResInfo)->data)
                    : nullptr;
}

void* LockResource(HGLOBAL hResData) {
    return hResData;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
    return hResInfo ? static_cast<DWORD>(reinterpret_cast<const RESOURCE*>(hResInfo)->size) : 0;
}
