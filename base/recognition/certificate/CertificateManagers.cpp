// The four certificate recognition managers: one packed engine each, the
// image handed over as a BMP file, the engine's text parsed into labelled
// fields.
#include <memory>
#include <vector>

#include "core/ExportGate.h"
#include "platform/Text.h"
#include "recognition/certificate/CertificateEngineApi.h"
#include "recognition/certificate/RecognitionResult.h"
#include "recognition/common/DocumentEngine.h"
#include "recognition/common/EngineImages.h"

namespace tq {
namespace {

// Calls the kind's entry point: its result, or -1 when it is missing.
using EngineCall = int32_t (*)(const platform::SharedLibrary& library, const char* folder, const char* config,
                               const char* image, char* result, int32_t size);

// What differs between the four kinds: the packed engine to load, the size of the result buffer
// the engine is told of, the call that adapts the shared arguments to its entry point, and the
// table mapping engine keys to labels.
struct CertificateKind {
  DocumentEngineSpec engine;
  int32_t resultSize;
  EngineCall call;
  std::vector<RecognitionLabel> labels;
};

// Each Call function orders the shared arguments as its engine expects. The reserved slots get
// empty strings here and in the driver and vehicle calls, and zeros in CallBusiness.
int32_t CallIdCard(const platform::SharedLibrary& library, const char* folder, const char* config, const char* image,
                   char* result, int32_t size) {
  // Resolved by name on each call. A library without it gives -1, which Recognize treats like a
  // failed recognition.
  const auto entry = library.Resolve<IdentityDllMainFn>("IdentityDllMain");
  return entry ? entry(folder, config, image, result, "", "", size) : -1;
}

int32_t CallDriver(const platform::SharedLibrary& library, const char* folder, const char* config, const char* image,
                   char* result, int32_t size) {
  const auto entry = library.Resolve<JZDllMainFn>("JZDllMain");
  return entry ? entry(image, folder, config, result, size, "", "", "") : -1;
}

int32_t CallVehicle(const platform::SharedLibrary& library, const char* folder, const char* config,
                    const char* image, char* result, int32_t size) {
  const auto entry = library.Resolve<XSDllMainFn>("XSDllMain");
  return entry ? entry(image, folder, config, result, size, "", "") : -1;
}

int32_t CallBusiness(const platform::SharedLibrary& library, const char* folder, const char* config,
                     const char* image, char* result, int32_t size) {
  const auto entry = library.Resolve<BLDllMain_YYFn>("BLDllMain_YY");
  // The buffer size goes in the sixth parameter; the fifth, seventh and eighth are reserved and
  // passed 0.
  return entry ? entry(image, folder, config, result, 0, size, 0, 0) : -1;
}

CertificateKind IdCardKind() {
  // Result buffers are 8192 bytes for this kind and for the driver and vehicle kinds, 20480 for
  // the business kind. Parse matches engine keys against the label table without regard to case
  // and drops any key not listed.
  return {{{L"IdCardRecoMgr",
            "IdCardRecognition.tqcdat",
            {"{1206E788-D37A-46C9-8B2C-0F1383368A74}.tmp", "{C4BA3E3F-0D94-4491-A830-F848BEBCAD51}.tmp",
             "2F5C8934F5.tmp", "3BF8C71592.tmp", "DA5D1.tmp", "F862B.tmp"},
            L"{20AF4712-7C1F-41EB-8144-9105DF509276}"},
           "{1206E788-D37A-46C9-8B2C-0F1383368A74}.tmp",
           "{C4BA3E3F-0D94-4491-A830-F848BEBCAD51}.tmp",
           "3BF8C71592.tmp",
           "3BF8C71592.tmp",
           L"加载身份证识别库失败"},
          8192,
          CallIdCard,
          {{L"Name", L"姓名"},
           {L"Sex", L"性别"},
           {L"Birthday", L"出生日期"},
           {L"Folk", L"民族"},
           {L"Address", L"住址"},
           {L"CardNo", L"公民身份号码"},
           {L"IssueAuthority", L"签发机关"},
           {L"ValidPeriod", L"有效期限"}}};
}

CertificateKind DriverKind() {
  return {{{L"DriverRecoMgr",
            "DriverRecognition.tqcdat",
            {"{1BB6D632-C4FE-4932-888C-C2C28E33DFF6}.tmp", "{8DD6351F-A4E3-4785-9A3D-16FB11566692}.tmp",
             "ADC30F810D.tmp", "B12A5.tmp", "B0A42D5.tmp", "F6F33.tmp"},
            L"{D2EA80AA-8BE3-4658-B66C-C803CC6C34A1}"},
           "{8DD6351F-A4E3-4785-9A3D-16FB11566692}.tmp",
           "{1BB6D632-C4FE-4932-888C-C2C28E33DFF6}.tmp",
           "B0A42D5.tmp",
           "B0A42D5.tmp",
           L"加载驾驶证识别库失败"},
          8192,
          CallDriver,
          {{L"Name", L"姓名"},
           {L"Sex", L"性别"},
           {L"Birthday", L"出生日期"},
           {L"Nation", L"国籍"},
           {L"Address", L"住址"},
           {L"CardNo", L"证号"},
           {L"IssueDate", L"初次领证日期"},
           {L"RegisterDate", L"有效期限"},
           {L"DrivingType", L"准驾车型"},
           {L"FileNo", L"档案编号"},
           {L"Record", L"记录"}}};
}

CertificateKind VehicleKind() {
  return {{{L"DrivingRecoMgr",
            "DrivingRecognition.tqcdat",
            {"BD817.tmp", "{CA1DE0C3-63B7-4153-9735-F8CAAF95CB70}.tmp", "EAC0064A4E.tmp",
             "{416247C6-E466-483F-922D-2F9635486441}.tmp", "9E8E868.tmp", "F1DC9.tmp"},
            L"{EC7B9828-68FB-4CD9-8905-A2F3B03DA6C7}"},
           "{CA1DE0C3-63B7-4153-9735-F8CAAF95CB70}.tmp",
           "{416247C6-E466-483F-922D-2F9635486441}.tmp",
           "9E8E868.tmp",
           "9E8E868.tmp",
           L"加载行驶证识别库失败"},
          8192,
          CallVehicle,
          {{L"Name", L"所有人"},
           {L"CardNo", L"号牌号码"},
           {L"Model", L"品牌型号"},
           {L"UseCharacte", L"使用性质"},
           {L"Address", L"住址"},
           {L"VehicleType", L"车辆类型"},
           {L"IssueDate", L"发证日期"},
           {L"RegisterDate", L"注册日期"},
           {L"Vin", L"车辆识别代号"},
           {L"EnginePN", L"发动机号码"},
           {L"FileNo", L"档案编号"},
           {L"Record", L"检验记录"},
           {L"ApprovedNo", L"核定载人数"},
           {L"TotalQuality", L"总质量"},
           {L"CurbWeight", L"整备质量"},
           {L"Size", L"外廓尺寸"}}};
}

CertificateKind BusinessKind() {
  return {{{L"BusiLicRecoMgr",
            "BusiLicRecognition.tqcdat",
            {"EED5F.tmp", "{80F75318-9F32-488B-82B4-F40180863A26}.tmp", "4C1B8.tmp", "5AF6E30425.tmp",
             "{E5AA961E-1BD0-417E-B4F8-26B2BCFB6448}.tmp", "{B79DFB42-2504-4391-B04A-EF7A1FB461F8}.tmp"},
            L"{EFE1F178-7169-4B8C-803C-DF5561813995}"},
           "{80F75318-9F32-488B-82B4-F40180863A26}.tmp",
           "{E5AA961E-1BD0-417E-B4F8-26B2BCFB6448}.tmp",
           "{B79DFB42-2504-4391-B04A-EF7A1FB461F8}.tmp",
           "{E5AA961E-1BD0-417E-B4F8-26B2BCFB6448}.tmp",
           L"加载营业执照识别库失败"},
          20480,
          CallBusiness,
          {{L"Title", L"标题"},
           {L"RegeditNo", L"注册号"},
           {L"Name", L"名称"},
           {L"Type", L"类型"},
           {L"Address", L"住所"},
           {L"Legal", L"法定代表人"},
           {L"RegisteredCapital", L"注册资本"},
           {L"EstablishDate", L"成立日期"},
           {L"Period", L"营业期限"},
           {L"Business", L"经营范围"}}};
}

class CCertificateMgrImpl final : public CRecognitionMgrImplBase {
 public:
  // kind_ is declared before engine_, so it is constructed first and engine_ reads kind_.engine
  // after the move. The reverse order would read kind_ before it exists.
  explicit CCertificateMgrImpl(CertificateKind kind) : kind_(std::move(kind)), engine_(kind_.engine) {}

  TqResult Init() override { return engine_.Init(); }
  TqResult Uninit() override { return engine_.Uninit(); }

  TqResult Recognize(const TqImageRec* image, CRecognitionInfoImplBase** info) override {
    // Checks run in order: null arguments, then the SDK's state, before any file is written.
    if (!image || !info) return TQ_E_BAD_ARGUMENT;
    if (!SdkInitialised()) return TQ_E_NOT_INITIALISED;
    return Guarded([&]() -> TqResult {
      // The engine reads the image from a file, so the image is first written to a temporary BMP.
      // Failing to create that file gives TQ_E_IO, and a failed write returns its own code.
      EngineTempFile bmp;
      if (!bmp.Create(".bmp")) return TQ_E_IO;
      if (TqResult r = bmp.WriteImage(*image, ImageFormat::kBmp)) return r;
      // One byte more than the engine is told of, so its text always ends.
      std::vector<char> result(static_cast<size_t>(kind_.resultSize) + 1, 0);
      // Run hands over the library, the engine folder and the config path. Only an entry-point
      // result of 1 counts as success, so a missing entry point (-1) and an engine failure both
      // give TQ_E_NOT_FOUND. Any other result from Run itself is returned as is.
      const TqResult called = engine_.Run([&](const platform::SharedLibrary& library, const std::string& folder,
                                              const std::string& config) -> TqResult {
        return kind_.call(library, folder.c_str(), config.c_str(), bmp.Path().c_str(), result.data(),
                          kind_.resultSize) == 1
                   ? TQ_OK
                   : TQ_E_NOT_FOUND;
      });
      if (called != TQ_OK) return called;
      // Rewritten in case the engine filled the spare byte too, for example byte 20480 of the
      // business kind's 20481-byte buffer.
      result.back() = 0;
      auto made = std::make_unique<CRecognitionInfoImpl>();
      // The text is read as UTF-8 up to its first zero. When Parse fails, the unique_ptr deletes
      // the info.
      if (TqResult r = made->Parse(platform::Utf8ToWide(result.data()), kind_.labels)) return r;
      *info = made.release();
      return TQ_OK;
    });
  }

 private:
  CertificateKind kind_;
  PackedDocumentEngine engine_;
};

}  // namespace

CRecognitionMgrImplBase* RecognitionManager(int32_t kind) {
  // All four managers are built on the first call, whatever kind is asked for. Each call returns
  // the same address per kind, which the exports depend on when they match handles.
  static CCertificateMgrImpl idCard(IdCardKind());
  static CCertificateMgrImpl driver(DriverKind());
  static CCertificateMgrImpl vehicle(VehicleKind());
  static CCertificateMgrImpl business(BusinessKind());
  switch (kind) {
    case TQ_RECOGNITION_IDCARD: return &idCard;
    case TQ_RECOGNITION_DRIVER_LICENSE: return &driver;
    case TQ_RECOGNITION_VEHICLE_LICENSE: return &vehicle;
    case TQ_RECOGNITION_BUSINESS_LICENSE: return &business;
    // An unknown kind gives null, which TqCreateRecognitionMgr turns into TQ_E_BAD_ARGUMENT.
    default: return nullptr;
  }
}

}  // namespace tq
