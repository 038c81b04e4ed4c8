// docs/configuration.md against the loader: every setting the loader reads is
// documented there.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ConfigLoader.h"

TEST(ConfigurationDoc, NamesEverySettingTheLoaderReads)
{
	std::ifstream in(CONFIGURATION_DOC);
	ASSERT_TRUE(in) << CONFIGURATION_DOC;
	std::stringstream text;
	text << in.rdbuf();
	const std::string doc = text.str();
	ASSERT_FALSE(CConfigLoader::SettingNames().empty());
	for (const char* szName : CConfigLoader::SettingNames())
		EXPECT_NE(doc.find("`" + std::string(szName) + "`"), std::string::npos) << szName << " is not documented";
}
