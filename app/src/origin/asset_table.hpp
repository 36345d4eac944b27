#pragma once
// The compiled-in web content. (Interface fixed; the origin module fills in the
// implementation.)

namespace ravelin {

class AssetTable;  // generated at build time; see origin/asset_table_data.hpp

// The table compiled into this program from the content folder.
const AssetTable& embedded_assets();

}  // namespace ravelin
