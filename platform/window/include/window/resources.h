// A program's resources: its icon and its menu templates, and later its dialog templates, found
// by type and number the way the device finds them in a program file. Here they are tables in the
// program, made known for its instance before its first window.
#pragma once

#include "window/window.h"

using HMODULE = HINSTANCE;
using HRSRC = struct HRSRC__*;
using HGLOBAL = void*;

#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

constexpr WORD RESOURCE_TYPE_ICON = 3;
constexpr WORD RESOURCE_TYPE_MENU = 4;
constexpr WORD RESOURCE_TYPE_DIALOG = 5;
constexpr WORD RESOURCE_TYPE_GROUP_ICON = 14;

struct RESOURCE {
    WORD type; // RESOURCE_TYPE_...
    WORD id;
    const void* data;
    std::size_t size;
};

// One image of an icon group: a PNG file's bytes.
struct ICONGROUP_IMAGE {
    int size; // pixels, square
    const BYTE* png;
    std::size_t bytes;
};

// An icon group's data: its images, largest first.
struct ICONGROUP {
    int count;
    const ICONGROUP_IMAGE* images;
};

// Makes the program's table known for its instance. The first icon group is the program's icon:
// every screen shows it as its window icon, decoded when a screen first shows it. The table must
// outlive its use.
void SetProgramResources(HINSTANCE hInstance, const RESOURCE* table, std::size_t count);

// Finds a resource by number (MAKEINTRESOURCEW) and type (RT_...); null when there is none.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
void* LockResource(HGLOBAL hResData);

// ---- menu templates ----

// One item of a menu template; the menu bar's keys are the template's items in order.
struct MENUITEM_ROW {
    WORD id;
    LPCWSTR text;
};
struct MENU_TEMPLATE {
    const MENUITEM_ROW* items;
    int count;
};

// Makes a menu from a menu template of the program's resources; null when there is none.
HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
