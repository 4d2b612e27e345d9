/*
 * Gives accessibility clients an object for an edit box that answers for the box's name, value and
 * role itself and forwards other calls to the system's standard object. AccessibleEditBox creates
 * the standard object, wraps it, turns the wrapper into a message result and drops its own
 * reference. From then on the client's references keep the wrapper alive, and the wrapper keeps
 * the standard object alive until its last Release. The system functions are looked up at run
 * time, and without those that build the object the result is 0.
 */
#include "widgets/win32/AccessibleEditBox.h"

#include "widgets/win32/SystemFunction.h"

#include <new>
#include <oleacc.h>
#include <string>
#include <string_view>

namespace widgets {

namespace {

// Windows' proxy for an edit box of another class (CreateStdAccessibleProxyW
// with "Edit") is a stub in Wine's oleacc that ends the process, and Wine's
// standard object names a window of a class of its own by its text. This
// object is the standard one with the name, role and value a screen reader
// expects of an edit box; once Wine implements the proxy, the proxy can
// replace it.
class TAccessibleEditBox final : public IAccessible {
public:
    // Takes over the reference to the standard object.
    TAccessibleEditBox(HWND box, IAccessible* standard) : box_(box), standard_(standard) {}
    // A copy would release the same standard object a second time.
    TAccessibleEditBox(const TAccessibleEditBox&) = delete;
    TAccessibleEditBox& operator=(const TAccessibleEditBox&) = delete;

    // The interfaces IAccessible is built on must be answered here: forwarded, they would hand the
    // client the standard object, without this class's name, value and role.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, IID_IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            // The caller receives a reference of its own and releases it later.
            AddRef();
            return S_OK;
        }
        return standard_->QueryInterface(iid, object); // IOleWindow, IEnumVARIANT
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because references_ is gone once the object has deleted
        // itself.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    // Ids given out here come back through Invoke, so both must go to the same object.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception,
                                 argumentError);
    }

    // The box is named by the window directly before it among its siblings, if that is a label.
    // The label must therefore stay immediately ahead of its box in that order; with anything else
    // there, or nothing, the name is empty and the answer S_FALSE.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!IsSelf(child)) {
            return standard_->get_accName(child, name);
        }
        const HWND label = GetWindow(box_, GW_HWNDPREV);
        return Answer(label && IsLabel(label) ? TextOf(label) : std::wstring(), name);
    }
    // The text is read from the window at each call, so the value follows what is typed.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return IsSelf(child) ? Answer(TextOf(box_), value) : standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!IsSelf(child)) {
            return standard_->get_accRole(child, role);
        }
        if (!role) {
            return E_INVALIDARG;
        }
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_TEXT;
        return S_OK;
    }

    // This method and the ones down to put_accValue pass their arguments on unchanged, so checks
    // of pointers and child ids there are the standard object's.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
        return standard_->get_accHelp(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
        return standard_->get_accKeyboardShortcut(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* text) override {
        return standard_->get_accDefaultAction(child, text);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    // Private, so that only Release can destroy the object; it gives back the reference the
    // constructor took over.
    ~TAccessibleEditBox() { standard_->Release(); }

    // A client names the object itself by the integer CHILDID_SELF; a variant of another type or
    // value goes to the standard object.
    static bool IsSelf(const VARIANT& child) {
        return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
    }

    static bool IsLabel(HWND window) {
        // Eight characters are one more than "Static" and its NUL need. A longer class name is cut
        // to seven, so "StaticText" becomes "StaticT" and does not match; with a buffer of seven
        // it would be cut to "Static" and pass for a label. If the call fails, the zeroed buffer
        // compares as empty.
        wchar_t className[8]{};
        GetClassNameW(window, className, 8);
        return CompareStringOrdinal(className, -1, L"Static", -1, TRUE) == CSTR_EQUAL;
    }

    static std::wstring TextOf(HWND window) {
        // One more than the length, for the NUL that GetWindowTextW writes. For "abc" the buffer
        // has 4 characters, the call returns 3, and the resize drops the NUL. An empty text or a
        // failed call returns 0 and leaves an empty string.
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
        text.resize(static_cast<size_t>(
            GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    // A string for the client, which frees it; none for an empty text.
    static HRESULT Answer(std::wstring_view text, BSTR* answer) {
        // Looked up once, at the first answer. If the function is not found, a text that is not
        // empty ends in E_OUTOFMEMORY.
        static const auto allocate = SystemFunction<BSTR(WINAPI*)(const OLECHAR*, UINT)>(
            L"oleaut32.dll", "SysAllocStringLen");
        if (!answer) {
            return E_INVALIDARG;
        }
        *answer = nullptr;
        // S_FALSE with a null string tells the client that there is no text, which is not an
        // error.
        if (text.empty()) {
            return S_FALSE;
        }
        *answer = allocate ? allocate(text.data(), static_cast<UINT>(text.size())) : nullptr;
        return *answer ? S_OK : E_OUTOFMEMORY;
    }

    // Starts at 1 for the creator, which AccessibleEditBox releases at its end.
    LONG references_ = 1;
    HWND box_;
    IAccessible* standard_;
};

} // namespace

// wParam is the one of the WM_GETOBJECT message being answered, which LresultFromObject needs to
// prepare the object for the client. 0 means that no object could be made.
LRESULT AccessibleEditBox(HWND box, WPARAM wParam) {
    static const auto createStandard = SystemFunction<HRESULT(WINAPI*)(HWND, LONG, REFIID, void**)>(
        L"oleacc.dll", "CreateStdAccessibleObject");
    static const auto resultFromObject =
        SystemFunction<LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN)>(L"oleacc.dll",
                                                                    "LresultFromObject");
    IAccessible* standard = nullptr;
    // Both functions are checked before the first is called, so no standard object exists yet that
    // would have to be released on this path.
    if (!createStandard || !resultFromObject ||
        FAILED(createStandard(box, OBJID_CLIENT, IID_IAccessible,
                              reinterpret_cast<void**>(&standard)))) {
        return 0;
    }
    IAccessible* accessible = new (std::nothrow) TAccessibleEditBox(box, standard);
    if (!accessible) {
        // No wrapper has taken over the reference, so it is given back here.
        standard->Release();
        return 0;
    }
    const LRESULT result = resultFromObject(IID_IAccessible, wParam, accessible);
    // LresultFromObject takes the references it needs, so this one goes whether it succeeded or
    // not. After a failure it is the last, and the wrapper and its hold on the standard object go
    // with it.
    accessible->Release();
    return result;
}

} // namespace widgets
