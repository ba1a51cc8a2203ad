// The "ComboBox" control class.

#include <QComboBox>
#include <cstring>

#include "platform/win32/codepage.h"
#include "platform/win32/internal/window_record.h"

namespace corvane::win {
namespace {

QWidget* CreateComboBox(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = static_cast<DWORD>(cs.style);
    auto* combo = new QComboBox(parent);
    combo->setEditable((style & 0x3) != CBS_DROPDOWNLIST);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

void AttachComboBox(WindowRecord* rec, const CREATESTRUCT&) {
    const HWND hwnd = rec->hwnd;
    auto* combo = qobject_cast<QComboBox*>(rec->widget.data());
    if (combo == nullptr)
        return;
    QObject::connect(combo, &QComboBox::activated, combo,
                     [hwnd]() { NotifyParentCommand(hwnd, CBN_SELCHANGE); });
    QObject::connect(combo, &QComboBox::editTextChanged, combo,
                     [hwnd]() { NotifyParentCommand(hwnd, CBN_EDITCHANGE); });
}

bool ComboBoxProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result) {
    auto* combo = qobject_cast<QComboBox*>(rec->widget.data());
    if (combo == nullptr)
        return false;
    LRESULT& r = *result;
    switch (message) {
        case CB_ADDSTRING:
            combo->addItem(TextOfParam(lParam));
            r = combo->count() - 1;
            return true;
        case CB_GETCOUNT:
            r = combo->count();
            return true;
        case CB_GETCURSEL:
            r = combo->currentIndex();
            return true;
        case CB_SETCURSEL: {
            const int index = static_cast<int>(static_cast<intptr_t>(wParam));
            const ProgrammaticChange quiet(combo);
            if (index < 0 || index >= combo->count()) {
                combo->setCurrentIndex(-1);
                r = CB_ERR;
            } else {
                combo->setCurrentIndex(index);
                r = index;
            }
            return true;
        }
        case CB_GETLBTEXT:
        case CB_GETLBTEXTLEN: {
            const int index = static_cast<int>(static_cast<intptr_t>(wParam));
            if (index < 0 || index >= combo->count()) {
                r = CB_ERR;
                return true;
            }
            const std::string text = Cp1252FromQString(combo->itemText(index));
            if (message == CB_GETLBTEXTLEN) {
                r = static_cast<LRESULT>(text.size());
            } else if (lParam != 0) {
                std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
                r = static_cast<LRESULT>(text.size());
            }
            return true;
        }
        case CB_FINDSTRINGEXACT:
        case CB_SELECTSTRING: {
            const QString text = TextOfParam(lParam);
            const int start = static_cast<int>(static_cast<intptr_t>(wParam));
            const int n = combo->count();
            int found = CB_ERR;
            for (int k = 0; k < n && found == CB_ERR; ++k) {
                const int i = (start + 1 + k + n) % n;
                const QString item = combo->itemText(i);
                const bool match = message == CB_FINDSTRINGEXACT
                                       ? item.compare(text, Qt::CaseInsensitive) == 0
                                       : item.startsWith(text, Qt::CaseInsensitive);
                if (match)
                    found = i;
            }
            if (message == CB_SELECTSTRING && found != CB_ERR) {
                const ProgrammaticChange quiet(combo);
                combo->setCurrentIndex(found);
            }
            r = found;
            return true;
        }
        default:
            return false;
    }
}

const ControlClass kComboBoxClass{"ComboBox", CreateComboBox, AttachComboBox, ComboBoxProcedure};
const ControlClassRegistrar kRegisterComboBox(&kComboBoxClass);

}  // namespace
}  // namespace corvane::win
