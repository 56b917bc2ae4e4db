#pragma once

namespace torvane::form {

// Every text the window shows; "&" marks an access key.
inline constexpr const char* kWindowTitle = "Torvane 2000 - Copia de seguridad de Base de Datos";
inline constexpr const char* kInstallationHeading = "Torvane 2000";
inline constexpr const char* kInstructions =
    "Informe los datos para realizar la conexi\u00f3n, si no los conoce consulte al "
    "Administrador del sistema.";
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

// What a screen reader says besides the captions (a control's name is its label's caption
// without "&"; the button "..." would be read as dots).
inline constexpr const char* kBrowseAccessibleName = "Examinar";
inline constexpr const char* kProviderDescription =
    "Proveedor OLE DB con el que se conecta con el servidor";
inline constexpr const char* kServerDescription =
    "Servidor SQL Server que hace la copia; la lista muestra los que contestan en la red";
inline constexpr const char* kDatabaseDescription = "Base de datos de la que se hace la copia";
inline constexpr const char* kDestinationDescription =
    "Carpeta, tal como la ve el servidor, en la que este escribe el archivo de la copia";
inline constexpr const char* kAcceptDescription = "Hace la copia de seguridad de la base de datos";
inline constexpr const char* kCancelDescription = "Cierra el programa sin guardar nada";

// The system refused to make the window.
inline constexpr const char* kWindowNotCreated = "No se pudo crear la ventana";

// The failure of a provider text that is no item of the list.
inline constexpr const char* kInvalidPropertyValueText =
    "El valor de la propiedad no es v\u00e1lido";

}  // namespace torvane::form
