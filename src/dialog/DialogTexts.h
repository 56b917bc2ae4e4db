/*
 * Holds the dialog's captions and preset texts as inline constants, so that the source files
 * including them share one object for each.
 */
#pragma once

namespace torvane::dialog {

// Every text the window shows; "&" marks an access key.
inline constexpr const char* kWindowTitle = "Torvane 2000 - Copia de seguridad de Base de Datos";
inline constexpr const char* kInstallationHeading = "Torvane 2000";
inline constexpr const char* kInstructions =
    "Informe los datos para realizar la conexi\u00f3n, si no los conoce consulte al "
    "Administrador del sistema.";
// The access keys P, N, B, D, A and C are distinct; a repeated letter would make its key
// ambiguous.
inline constexpr const char* kProviderCaption = "&Proveedor ADO";
inline constexpr const char* kJetProvider = "Microsoft Jet 4.0 OLE DB Provider";
inline constexpr const char* kSqlServerProvider = "Microsoft OLE DB Provider for SQL Server";
inline constexpr const char* kServerCaption = "&Nombre del SERVIDOR";
inline constexpr const char* kDatabaseCaption = "&Base de datos";
inline constexpr const char* kDefaultDatabase = "Torvane2k";
inline constexpr const char* kDestinationCaption = "Carpeta de &destino";
inline constexpr const char* kBrowseCaption = "...";
inline constexpr const char* kAcceptCaption = "&Aceptar";
inline constexpr const char* kCancelCaption = "&Cancelar";
inline constexpr const char* kMessageCaption = "...";

// The failure of a provider text that is no item of the list.
inline constexpr const char* kInvalidPropertyValueText =
    "El valor de la propiedad no es v\u00e1lido";

}  // namespace torvane::dialog
