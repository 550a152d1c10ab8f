// Whole documents in and out of the service, and the stored paths.
#include <gtest/gtest.h>

#include "support/ServiceFixture.h"
#include "xml/MarkupSTL.h"

namespace {

class ServiceExchange : public ServiceFixture {
 protected:
  // The size of Port's value with its terminator, or 0 when the read fails; type 1 is the user
  // document, 0 the system document.
  uint32_t PortSize(int32_t type = 1) {
    return service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), nullptr, 0, type);
  }
};

}  // namespace

TEST_F(ServiceExchange, CopiesAreIndependentUntilHandedBack) {
  CMarkupSTL doc;
  service->GetConfigDoc(1, doc);
  EXPECT_EQ(doc.GetDoc(), kDefaultFileBytes);
  ASSERT_TRUE(doc.FindElem("vexadoc"));
  ASSERT_TRUE(doc.AddChildElem("Net"));
  // Makes Net the current level; without this step Port would be added beside Net instead of
  // inside it.
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.AddChildElem("Port", "8080"));
  EXPECT_EQ(PortSize(), 0u);  // the service's document has not changed

  // The position is copied with the document, and a read searches for the root from there: handed
  // back without this reset, the document would fail the next read.
  doc.ResetPos();
  service->SetConfigDoc(1, doc);
  EXPECT_EQ(PortSize(), 5u);
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);  // no file is written

  ASSERT_TRUE(doc.FindElem("vexadoc"));
  ASSERT_TRUE(doc.FindChildElem("Net"));
  ASSERT_TRUE(doc.RemoveChildElem());
  EXPECT_EQ(PortSize(), 5u);  // the caller's later edit stays the caller's
}

TEST_F(ServiceExchange, ThePositionTravelsWithTheCopy) {
  CMarkupSTL doc;
  service->GetConfigDoc(1, doc);
  ASSERT_TRUE(doc.FindElem("vexadoc"));
  service->SetConfigDoc(1, doc);  // the stored document now rests on its root
  // FindElem looks for the next element after the current one, and nothing follows the root.
  EXPECT_EQ(PortSize(), 0u);
  EXPECT_EQ(Messages(), (Log{{2, "FindElem(main) failed!"}}));

  CMarkupSTL copy;
  service->GetConfigDoc(1, copy);
  // The copy taken out rests on the root as well, so the position travels in both directions.
  EXPECT_EQ(copy.GetTagName(), "vexadoc");
}

TEST_F(ServiceExchange, EmptyDocumentMakesReadsFailAtTheRoot) {
  CMarkupSTL empty;
  service->SetConfigDoc(0, empty);
  EXPECT_EQ(PortSize(0), 0u);
  EXPECT_EQ(Messages(), (Log{{2, "FindElem(main) failed!"}}));
}

// A type other than 0 or 1 leaves the caller's document as it was, drops a document handed in, and
// has an empty path.
TEST_F(ServiceExchange, OtherTypeCodesSelectNothing) {
  CMarkupSTL doc;
  ASSERT_TRUE(doc.SetDoc("<mine/>"));
  service->GetConfigDoc(2, doc);
  EXPECT_EQ(doc.GetDoc(), "<mine/>");
  service->SetConfigDoc(2, doc);
  CMarkupSTL user;
  service->GetConfigDoc(1, user);
  EXPECT_EQ(user.GetDoc(), kDefaultFileBytes);
  EXPECT_EQ(service->GetConfigFilePath(2), "");
  EXPECT_EQ(service->GetConfigFilePath(-1), "");
}

TEST_F(ServiceExchange, PathOfAFileThatFailedIsEmpty) {
  StartWith("<other/>", std::nullopt);
  EXPECT_EQ(service->GetConfigFilePath(0), "");
  // The missing user file is created at the start and keeps its path, though the system file
  // failed. Comparing as paths ignores which separator Windows uses.
  EXPECT_EQ(fs::path(service->GetConfigFilePath(1)), UserFile());
}
