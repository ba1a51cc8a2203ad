/*
 * Gives the storage converters an adapter that builds search engines and appends to message queues
 * for them. InstallConversionServices registers its single instance, so it has to run before a
 * converter needs these services.
 */
#include "studio/texteditor/core/conversion_setup.h"

#include "storage/converters/conversion_services.h"
#include "studio/texteditor/core/message_queue.h"
#include "studio/texteditor/core/search_engine.h"

namespace {

class TextEditorConversionServices : public IConversionServices {
public:
    std::unique_ptr<ISearchEngine> CreateSearchEngine(const CText& pattern, bool ignoreCase,
                                                      bool regex,
                                                      const CText& replaceText) override {
        // The replace text is set before the engine is handed out, and ownership passes to the
        // caller.
        auto engine = std::make_unique<CSearchEngine>(pattern, ignoreCase, regex);
        engine->SetReplaceText(replaceText);
        return engine;
    }

    void PostMessage(MessageQueue& queue, int32_t kind, int32_t code, const CText& text,
                     uint32_t context) override {
        queue.Append(MessageObject(kind, code, text, context));
    }
};

}  // namespace

void InstallConversionServices() {
    // Never destroyed: the converters may still reach it while static objects go away.
    static TextEditorConversionServices* const services = new TextEditorConversionServices();
    // The static is created on the first call only, so a repeated call registers the same pointer
    // again.
    SetConversionServices(services);
}
