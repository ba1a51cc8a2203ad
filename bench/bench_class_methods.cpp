// Speed of switching methods in a class file's actions view: a generated class of two methods of
// 10,000 actions each, shown in turn 20 times, every switch writing the shown method back into the
// model and showing the other one's items again. Set against a floor made in the same run: per
// switch, a clone walk of the same 10,000 specifications, the model's tree built from the clones,
// and a bare QTreeView filled with the same names. The median ratio over alternating repetitions
// is set against its goal.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_studio.h"
#include "bench/bench_util.h"
#include "model/action_node.h"
#include "model/query_specification.h"
#include "storage/class_definitions.h"
#include "storage/zelta_file.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/studio_windows.h"

namespace {

// An odd count makes the median one measured ratio, not the mean of two.
constexpr int kRepetitions = 7;
constexpr int kActions = 10000;
// Keep this even. BM_Switch starts each run with shown at 0 and flips it before every call, so 20
// flips end on First again. The next run's opening switch to Second is then a real change.
constexpr int kSwitches = 20;
// The switches may take twice what their floor takes.
constexpr double kGoal = 2.0;

// The generated file and the ShowMethod and GetMethodActions calls take the names from here, so
// they cannot drift apart.
const char* const kMethods[] = {"First", "Second"};

// Benchmark functions receive only their State, so the document reaches them through this slot. It
// is null until main fills it, which has to happen before the benchmarks run.
CZCFDocument*& ClassFile() {
    static CZCFDocument* document = nullptr;
    return document;
}

// The class file: two methods whose bodies are kActions Group actions each.
std::string GeneratedClassFile() {
    // References are kept apart per method because each goes inside its own MethodDef, while the
    // actions themselves share one section after the classes. The id ties the two together: method
    // 0, action 5 is Gen.First.A5 in both places.
    std::string refs[2];
    std::string actions;
    for (int m = 0; m < 2; ++m) {
        for (int i = 0; i < kActions; ++i) {
            const std::string id = std::string("Gen.") + kMethods[m] + ".A" + std::to_string(i);
            refs[m] += "<ActionRef Ref=\"" + id + "\" />\n";
            actions += "<GroupAction ID=\"" + id + "\" Sig=\"grop\" />\n";
        }
    }
    std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
        "<ZCF Version=\"0x02000002\" "
        "Title=\"Generated\">\n<Classes>\n<ClassDef>\n<Name>Gen</Name>\n"
        "<On_Create><Implementation /></On_Create>\n<On_Destroy><Implementation /></On_Destroy>\n"
        "<Methods>\n";
    for (int m = 0; m < 2; ++m) {
        text += std::string("<MethodDef>\n<Name>") + kMethods[m] +
                "</Name>\n<MethodParameterList />\n<Implementation>\n" + refs[m] +
                "</Implementation>\n<ReturnValueName>returnValue</ReturnValueName>\n"
                "<ReturnValueType>Any</ReturnValueType>\n</MethodDef>\n";
    }
    text += "</Methods>\n<Variables />\n</ClassDef>\n</Classes>\n<Actions>\n" + actions +
            "</Actions>\n<DataSources />\n<Outputs />\n</ZCF>\n";
    return text;
}

// Expects First to be on show, as main and every finished run leave it.
void BM_Switch(benchmark::State& state) {
    CZCFActionView* view = ClassFile()->GetActionView();
    int shown = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSwitches; ++i) {
            shown = 1 - shown;
            view->ShowMethod(kMethods[shown]);
            // Handling the events inside the timed loop charges each switch with the layout and
            // paint work it posted, rather than leaving that to pile up.
            QCoreApplication::processEvents();
        }
        // The check runs with the clock stopped, once per 20 switches, so it looks only at the
        // method shown last.
        state.PauseTiming();
        if (view->GetActionItemList() == nullptr ||
            view->GetActionItemList()->GetCount() != kActions) {
            state.SkipWithError("the method's items are not shown");
            break;
        }
        state.ResumeTiming();
    }
}

// The specifications and names are gathered before the loop, so only cloning, tree building and
// view filling are timed. The list is taken afresh on each run, because switches in between write
// methods back into the model.
void BM_Floor(benchmark::State& state) {
    std::vector<TQuerySpecification*> specs;
    std::vector<QString> names;
    TActionNode* root = ClassFile()->GetMethodActions(kMethods[0]);
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        // Nodes without a specification have nothing to clone or name. The pointers kept here are
        // borrowed from the document, and only their clones are deleted below.
        if (node->specification != nullptr) {
            specs.push_back(node->specification);
            names.push_back(QString(node->specification->GetName().GetString()));
        }
    }
    // Declared before the view so that it is destroyed after it; a QTreeView does not own its
    // model.
    QStandardItemModel model;
    QTreeView view;
    view.resize(900, 600);
    view.setModel(&model);
    view.show();
    for (auto _ : state) {
        for (int i = 0; i < kSwitches; ++i) {
            std::vector<TQuerySpecification*> clones;
            clones.reserve(specs.size());
            for (TQuerySpecification* spec : specs)
                clones.push_back(spec->Clone(nullptr));
            TActionNode* built =
                TZeltaFile::BuildTreeFromList(clones.data(), static_cast<uint32_t>(clones.size()));
            // With a tree built, the clones are released through it; with none, they are still
            // loose and are deleted one by one.
            if (built != nullptr)
                DeleteActionTree(built);
            else
                for (TQuerySpecification* clone : clones)
                    delete clone;
            // Clearing deletes the previous pass's items, so the view holds one method's rows, not
            // a growing pile.
            model.clear();
            QStandardItem* top = model.invisibleRootItem();
            for (const QString& name : names)
                top->appendRow(new QStandardItem(name));
            QCoreApplication::processEvents();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::StudioForBench studio(
        "bench_class_methods", argv[0],
        [] {
            corvane::shell::RegisterStudioWindows();
            corvane::editors::RegisterActionEditors();
        },
        true);
    if (!studio.Ready())
        return 1;
    const std::string path =
        (std::filesystem::path(studio.FilePath()).parent_path() / "generated.zcf").string();
    // Binary mode writes the text byte for byte, with no line-end translation.
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        const std::string text = GeneratedClassFile();
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    auto* classFile = new CZCFDocument;
    if (!classFile->OnOpenDocument(path.c_str())) {
        std::fprintf(stderr, "bench_class_methods: the class file did not open\n");
        return 1;
    }
    // The context tells the frame which view class to create and which document to attach it to,
    // so the file is opened first.
    CCreateContext context;
    context.m_pCurrentDoc = classFile;
    context.m_pNewViewClass = RUNTIME_CLASS(CZCFActionView);
    auto* child = new CMDIChildZCFDocWnd;
    auto* frame = dynamic_cast<CMainFrame*>(studio.Application()->m_pMainWnd);
    if (!child->Create(nullptr, "class file", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                       CRect(10, 10, 900, 600), frame, &context)) {
        std::fprintf(stderr, "bench_class_methods: the class file's frame was not made\n");
        return 1;
    }
    // Gives the new view its initial update, which comes before the first ShowMethod.
    child->InitialUpdateFrame(classFile, TRUE);
    ClassFile() = classFile;
    classFile->GetActionView()->ShowMethod(kMethods[0]);
    std::printf("class file: 2 methods of %d actions\n", kActions);

    // PrintRatio finds the two sides by these names, so a renamed entry must be changed there too.
    bench::RegisterRounds({{"methods/switch x20", BM_Switch}, {"floor", BM_Floor}}, kRepetitions,
                          0.5);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("20 method switches of 10,000 actions / floor", "methods/switch x20",
                        "floor", kGoal);
    benchmark::Shutdown();
    // The document is closed and its pending events are handled while the studio object still
    // exists.
    classFile->OnCloseDocument();
    QCoreApplication::processEvents();
    return 0;
}
