/*
 * Built-in message texts of the archive component: one constant key-to-text table per language,
 * with English as the fullest table and the fallback for every lookup. messageTable picks a table
 * for a TLanguage and resolves lgAutomatic from the process's locale environment variables.
 * builtInMessage looks a key up in that table, then in the English one, and returns the text as a
 * QString. languageOfLocale reduces a locale string to its leading letters and matches them
 * against two-letter codes, so a locale it does not know, including C and POSIX, gives English.
 * The tables have static storage, so the MessageTable views that are handed out stay valid for the
 * whole run.
 */
#include "archive/MessageTables.h"

#include <cstring>

namespace orvo {

namespace {

// Texts of the operations the program uses, then those of features it does
// not reach (segments, solid archives, deletion, self-extraction, progress).
const MessageText kEnglish[] = {
    {"BadSignature", "Bad signature: file \"%s\" is not a valid archive"},
    {"FileNameNeeded", "\"Archiver\" needs property \"FileName\""},
    {"SystemMessage", "System Message"},
    {"AcceptArchiveFailed", "This archive can not be used"},
    {"EnterCryptKey", "Enter the encrypt key:"},
    {"EnterDecryptKey", "Enter the decrypt key:"},
    {"KeyTooShort", "The key is too short. It must contain %d chars at least."},
    {"ConfirmCryptKey", "Confirm the encrypt key:"},
    {"KeyNotConfirmed", "The key could not be confirmed. Enter it again."},
    {"ArchiveIsReadOnly", "Archive is ReadOnly"},
    {"CannotCreateDir", "Can not create directory"},
    {"Ok", "OK"},
    {"Cancel", "Cancel"},
    {"Information", "Information"},
    {"Warning", "Warning"},
    {"Confirmation", "Confirmation"},
    {"Error", "Error"},
    {"Yes", "&Yes"},
    {"YesToAll", "Yes to &All"},
    {"No", "&No"},
    {"AFile", "File"},
    {"CanContinue", "Do you want to continue ?"},
    {"UnknownVersion", "Unknown version"},
    {"CannotCreateFile", "Can not create %s"},
    {"ArchiverBusy", "Component %s is busy. Abort current operation and try again"},
    {"CouldNotUncompressBlock", "Could not uncompress Block"},
    {"NeedExtractPath", "I need a path for the extraction (property ExtractPath)"},
    {"BadCRC", "Bad CRC: data stored in the archive is corrupted"},
    {"BadKey", "The file could not be decrypted. You entered a bad key"},
    {"ReplaceFile", "Replace File :"},
    {"WithFile", "With File :"},
    {"ConfirmFileOverwrite", "Confirm File Overwrite"},
    {"CouldNotCompressBlock", "Could not compress Block"},
    {"NotEnoughFreeSpaceOn", "There's not enough free space on drive %s"},
    {"InsertNewDisk", "Insert new disk for segment #%d in drive %s"},
    {"SelectNewPlace", "Select a new place for storing the segment #%d of Archive %s"},
    {"ConfirmFileDeletion", "Drive %s contains files. Do you want to delete them ?"},
    {"MaxSegmentSizeTooSmall", "Maximum size of a Segment is too small (property MaxSegmentSize)"},
    {"ReadError", "Read error in archive %s: it is truncated or damaged"},
    {"WriteError", "Write error on file %s"},
    {"TooLargeFile", "File %s is too large for an archive (2 GB at most)"},
    {"ArchiveTooLarge", "Archive %s can not take file %s: its data would pass 2 GB, the most the format can address"},
    {"DamagedEntry", "The entry of %s is damaged: its flags or sizes are not those of any archive"},
    {"DamagedTotals", "The totals in the header of archive %s do not match its entries"},
    {"TrailingData", "Archive %s has %s bytes after the end of its data (an addition that did not finish?)"},
    {"NameNotStorable", "The name of file %s can not be stored in the archive (characters outside Windows-1252)"},
    {"UnsafeName", "Entry \"%s\" has a name that can not be extracted"},
    {"CanNotCreateArchive", "Can not create an archive with this component"},
    {"CannotOpenFile", "Can not open %s"},
    {"SelectADirectory", "Select a directory"},
    {"CanNotBuildTempFileName", "Can not build a temporary file name"},
    {"CantUseSolidArchiveWithExternalStream", "Can not use a solid archive with an external stream"},
    {"InsertDisk", "Insert disk #%d in drive %s"},
    {"LocateSegment", "Locate segment #%d of archive %s (folder):"},
    {"WrongSegment", "This is not the segment #%d of the archive"},
    {"InsertLastSegment", "Insert the last disk in drive %s"},
    {"LocateLastSegment", "Locate the last segment of archive %s"},
    {"WrongLastSegment", "This is not the last segment of the archive"},
    {"WrongNextSegment", "The next segment does not continue the file %s"},
    {"ExtractingFile", "Extracting file %s"},
    {"LoadingArchiveContnent", "Loading archive content"},
    {"UncompressingSolidArchive", "Uncompressing solid archive"},
    {"CheckingFile", "Checking file %s"},
    {"DeleteFileEventNeeded", "An OnDeleteFile handler is needed"},
    {"CouldNotRenameArchive", "Could not rename archive %s"},
    {"UnableToDeleteFiles", "Unable to delete files"},
    {"CantPerformThisOp", "Can not perform this operation"},
    {"AddingFile", "Adding file %s"},
    {"DeletingFiles", "Deleting files"},
    {"DeleteFile", "Delete file %s"},
    {"MakingSFXArchive", "Making self-extracting archive"},
    {"CompressingSolidArchive", "Compressing solid archive"},
    {"CopyingArchive", "Copying archive"},
    {"CouldNotCopyArchive", "Could not copy archive"},
    {"UpdatingFile", "Updating file %s"},
    {"ReplacingFile", "Replacing file %s"},
    {"CantDeleteInExtStr", "Can not delete files in an external stream"},
};

// Portuguese: the same keys as the other translations, up to MaxSegmentSizeTooSmall, plus the
// read, write, size, damage, name, LocateSegment, WrongSegment and WrongNextSegment texts. Keys
// found here are used whatever their wording. Every other key of the English table, such as
// CannotOpenFile or ExtractingFile, falls back to English in builtInMessage. Each translation
// keeps the English text's %s and %d conversions in the same order, because callers format the
// text they get under the same key whatever the language.
const MessageText kPortuguese[] = {
    {"BadSignature", "Assinatura incorreta: arquivo \"%s\" não é válido."},
    {"FileNameNeeded", "\"Archiver\" necessita a propriedade \"FileName\""},
    {"SystemMessage", "Mensagem do Sistema"},
    {"AcceptArchiveFailed", "Este arquivo está inutilizado!"},
    {"EnterCryptKey", "Digite a chave de encriptação:"},
    {"EnterDecryptKey", "Digite a chave de desencriptação:"},
    {"KeyTooShort", "Senha muito curta. Utilizar, pelo menos, %d caracteres."},
    {"ConfirmCryptKey", "Confirme a senha:"},
    {"KeyNotConfirmed", "Senha não pode ser confirmada. Digite novamente."},
    {"ArchiveIsReadOnly", "Arquivo com atributo Somente Leitura"},
    {"CannotCreateDir", "Impossível criar diretorio"},
    {"Ok", "OK"},
    {"Cancel", "Cancelar"},
    {"Information", "Informação"},
    {"Warning", "Alerta"},
    {"Confirmation", "Confirmação"},
    {"Error", "Erro"},
    {"Yes", "&Sim"},
    {"YesToAll", "Sim para &Todos"},
    {"No", "&Não"},
    {"AFile", "Arquivo"},
    {"CanContinue", "Deseja continuar ?"},
    {"UnknownVersion", "Versão desconhecida"},
    {"CannotCreateFile", "Can not create %s"},
    {"ArchiverBusy", "Component %s is busy. Abort current operation and try again"},
    {"CouldNotUncompressBlock", "Impossível descompactar bloco"},
    {"NeedExtractPath", "Favor fornecer o caminho para extração (property ExtractPath)"},
    {"BadCRC", "CRC incorreto: dados incluídos no Arquivo estão corrompidos"},
    {"BadKey", "Arquivo não pode ser desencriptado. Senha incorreta"},
    {"ReplaceFile", "Substitur arquivo :"},
    {"WithFile", "Pelo arquivo :"},
    {"ConfirmFileOverwrite", "Confirme atualizar arquivo"},
    {"CouldNotCompressBlock", "Impossível compactar bloco"},
    {"NotEnoughFreeSpaceOn", "Espaço insuficiente no drive %s"},
    {"InsertNewDisk", "Insira um novo disco para o segmento #%d no drive %s"},
    {"SelectNewPlace", "Selecione um novo lugar para guardar o segmento #%d do Arquivo %s"},
    {"ConfirmFileDeletion", "Drive %s contém arquivos. Deseja excluí-los ?"},
    {"MaxSegmentSizeTooSmall", "Tamanho máximo do Segmento muito pequeno (property MaxSegmentSize)"},
    {"ReadError", "Erro de leitura no Arquivo %s: está truncado ou danificado"},
    {"WriteError", "Erro de gravação no arquivo %s"},
    {"TooLargeFile", "Arquivo %s é grande demais para o Arquivo (no máximo 2 GB)"},
    {"ArchiveTooLarge",
     "O Arquivo %s não comporta o arquivo %s: seus dados passariam de 2 GB, o máximo que o formato endereça"},
    {"DamagedEntry", "O item %s está danificado: seus indicadores ou tamanhos não são os de nenhum Arquivo"},
    {"DamagedTotals", "Os totais no cabeçalho do Arquivo %s não conferem com seus itens"},
    {"TrailingData", "O Arquivo %s tem %s bytes depois do fim dos seus dados (uma inclusão que não terminou?)"},
    {"NameNotStorable", "O nome do arquivo %s não pode ser gravado no Arquivo (caracteres fora do Windows-1252)"},
    {"UnsafeName", "O item \"%s\" tem um nome que não pode ser extraído"},
    {"LocateSegment", "Localize o segmento #%d do Arquivo %s (pasta):"},
    {"WrongSegment", "Este não é o segmento #%d do Arquivo"},
    {"WrongNextSegment", "O segmento seguinte não continua o arquivo %s"},
};

// French: its keys run from BadSignature to MaxSegmentSizeTooSmall, like most translations below.
// Keys added to the English table after that point, such as ReadError, TooLargeFile or UnsafeName,
// come out in English for this language through the fallback in builtInMessage.
const MessageText kFrench[] = {
    {"BadSignature", "Signature incorrecte : le fichier \"%s\" n'est pas une archive valide"},
    {"FileNameNeeded", "\"Archiver\" a besoin de la propriété \"FileName\""},
    {"SystemMessage", "Message système"},
    {"AcceptArchiveFailed", "Cette archive ne peut pas être utilisée"},
    {"EnterCryptKey", "Entrez la clé de cryptage :"},
    {"EnterDecryptKey", "Entrez la clé de décryptage :"},
    {"KeyTooShort", "La clé est trop courte. Elle doit contenir au moins %d caractères."},
    {"ConfirmCryptKey", "Confirmez la clé de cryptage :"},
    {"KeyNotConfirmed", "La clé n'a pas pu être confirmée. Entrez-la à nouveau."},
    {"ArchiveIsReadOnly", "L'archive est en lecture seule"},
    {"CannotCreateDir", "Impossible de créer le répertoire"},
    {"Ok", "OK"},
    {"Cancel", "Annuler"},
    {"Information", "Information"},
    {"Warning", "Avertissement"},
    {"Confirmation", "Confirmation"},
    {"Error", "Erreur"},
    {"Yes", "&Oui"},
    {"YesToAll", "Oui pour &tous"},
    {"No", "&Non"},
    {"AFile", "Fichier"},
    {"CanContinue", "Voulez-vous continuer ?"},
    {"UnknownVersion", "Version inconnue"},
    {"CannotCreateFile", "Impossible de créer %s"},
    {"ArchiverBusy", "Le composant %s est occupé. Arrêtez l'opération en cours et réessayez"},
    {"CouldNotUncompressBlock", "Impossible de décompresser le bloc"},
    {"NeedExtractPath", "Il faut un chemin pour l'extraction (propriété ExtractPath)"},
    {"BadCRC", "CRC incorrect : les données de l'archive sont corrompues"},
    {"BadKey", "Le fichier n'a pas pu être décrypté. La clé est incorrecte"},
    {"ReplaceFile", "Remplacer le fichier :"},
    {"WithFile", "Par le fichier :"},
    {"ConfirmFileOverwrite", "Confirmer le remplacement du fichier"},
    {"CouldNotCompressBlock", "Impossible de compresser le bloc"},
    {"NotEnoughFreeSpaceOn", "Il n'y a pas assez d'espace libre sur le lecteur %s"},
    {"InsertNewDisk", "Insérez un nouveau disque pour le segment n°%d dans le lecteur %s"},
    {"SelectNewPlace", "Choisissez un nouvel emplacement pour le segment n°%d de l'archive %s"},
    {"ConfirmFileDeletion", "Le lecteur %s contient des fichiers. Voulez-vous les supprimer ?"},
    {"MaxSegmentSizeTooSmall", "La taille maximale d'un segment est trop petite (propriété MaxSegmentSize)"},
};

// German, with the same key range as the French table. The "&" in the button texts stays before
// the letter it marks, as in the English "&Yes", and each language picks its own letter.
const MessageText kGerman[] = {
    {"BadSignature", "Falsche Signatur: Datei \"%s\" ist kein gültiges Archiv"},
    {"FileNameNeeded", "\"Archiver\" benötigt die Eigenschaft \"FileName\""},
    {"SystemMessage", "Systemmeldung"},
    {"AcceptArchiveFailed", "Dieses Archiv kann nicht verwendet werden"},
    {"EnterCryptKey", "Geben Sie den Verschlüsselungsschlüssel ein:"},
    {"EnterDecryptKey", "Geben Sie den Entschlüsselungsschlüssel ein:"},
    {"KeyTooShort", "Der Schlüssel ist zu kurz. Er muss mindestens %d Zeichen enthalten."},
    {"ConfirmCryptKey", "Bestätigen Sie den Schlüssel:"},
    {"KeyNotConfirmed", "Der Schlüssel konnte nicht bestätigt werden. Geben Sie ihn erneut ein."},
    {"ArchiveIsReadOnly", "Das Archiv ist schreibgeschützt"},
    {"CannotCreateDir", "Verzeichnis kann nicht erstellt werden"},
    {"Ok", "OK"},
    {"Cancel", "Abbrechen"},
    {"Information", "Information"},
    {"Warning", "Warnung"},
    {"Confirmation", "Bestätigung"},
    {"Error", "Fehler"},
    {"Yes", "&Ja"},
    {"YesToAll", "Ja für &alle"},
    {"No", "&Nein"},
    {"AFile", "Datei"},
    {"CanContinue", "Möchten Sie fortfahren ?"},
    {"UnknownVersion", "Unbekannte Version"},
    {"CannotCreateFile", "%s kann nicht erstellt werden"},
    {"ArchiverBusy",
     "Die Komponente %s ist beschäftigt. Brechen Sie den laufenden Vorgang ab und versuchen Sie es erneut"},
    {"CouldNotUncompressBlock", "Block konnte nicht entpackt werden"},
    {"NeedExtractPath", "Ein Pfad für das Entpacken wird benötigt (Eigenschaft ExtractPath)"},
    {"BadCRC", "Falsche CRC: die Daten im Archiv sind beschädigt"},
    {"BadKey", "Die Datei konnte nicht entschlüsselt werden. Der Schlüssel ist falsch"},
    {"ReplaceFile", "Datei ersetzen :"},
    {"WithFile", "Durch Datei :"},
    {"ConfirmFileOverwrite", "Überschreiben bestätigen"},
    {"CouldNotCompressBlock", "Block konnte nicht komprimiert werden"},
    {"NotEnoughFreeSpaceOn", "Nicht genug freier Speicher auf Laufwerk %s"},
    {"InsertNewDisk", "Legen Sie eine neue Diskette für Segment Nr. %d in Laufwerk %s ein"},
    {"SelectNewPlace", "Wählen Sie einen neuen Ort für Segment Nr. %d des Archivs %s"},
    {"ConfirmFileDeletion", "Laufwerk %s enthält Dateien. Möchten Sie sie löschen ?"},
    {"MaxSegmentSizeTooSmall", "Die maximale Segmentgröße ist zu klein (Eigenschaft MaxSegmentSize)"},
};

// Italian, with the same key range as the French table. A key that is misspelt here is not an
// error at run time: find simply misses it, and the English text is shown instead.
const MessageText kItalian[] = {
    {"BadSignature", "Firma errata: il file \"%s\" non è un archivio valido"},
    {"FileNameNeeded", "\"Archiver\" richiede la proprietà \"FileName\""},
    {"SystemMessage", "Messaggio di sistema"},
    {"AcceptArchiveFailed", "Questo archivio non può essere usato"},
    {"EnterCryptKey", "Inserire la chiave di cifratura:"},
    {"EnterDecryptKey", "Inserire la chiave di decifratura:"},
    {"KeyTooShort", "La chiave è troppo corta. Deve contenere almeno %d caratteri."},
    {"ConfirmCryptKey", "Confermare la chiave:"},
    {"KeyNotConfirmed", "La chiave non è stata confermata. Inserirla di nuovo."},
    {"ArchiveIsReadOnly", "L'archivio è di sola lettura"},
    {"CannotCreateDir", "Impossibile creare la cartella"},
    {"Ok", "OK"},
    {"Cancel", "Annulla"},
    {"Information", "Informazione"},
    {"Warning", "Avviso"},
    {"Confirmation", "Conferma"},
    {"Error", "Errore"},
    {"Yes", "&Sì"},
    {"YesToAll", "Sì a &tutti"},
    {"No", "&No"},
    {"AFile", "File"},
    {"CanContinue", "Continuare ?"},
    {"UnknownVersion", "Versione sconosciuta"},
    {"CannotCreateFile", "Impossibile creare %s"},
    {"ArchiverBusy", "Il componente %s è occupato. Interrompere l'operazione in corso e riprovare"},
    {"CouldNotUncompressBlock", "Impossibile decomprimere il blocco"},
    {"NeedExtractPath", "Serve un percorso per l'estrazione (proprietà ExtractPath)"},
    {"BadCRC", "CRC errato: i dati dell'archivio sono danneggiati"},
    {"BadKey", "Il file non può essere decifrato. La chiave è errata"},
    {"ReplaceFile", "Sostituire il file :"},
    {"WithFile", "Con il file :"},
    {"ConfirmFileOverwrite", "Conferma sovrascrittura"},
    {"CouldNotCompressBlock", "Impossibile comprimere il blocco"},
    {"NotEnoughFreeSpaceOn", "Spazio libero insufficiente sull'unità %s"},
    {"InsertNewDisk", "Inserire un nuovo disco per il segmento n. %d nell'unità %s"},
    {"SelectNewPlace", "Scegliere una nuova posizione per il segmento n. %d dell'archivio %s"},
    {"ConfirmFileDeletion", "L'unità %s contiene dei file. Eliminarli ?"},
    {"MaxSegmentSizeTooSmall", "La dimensione massima di un segmento è troppo piccola (proprietà MaxSegmentSize)"},
};

// Spanish, with the same key range as the French table. Unlike most tables, it gives "Ok" its own
// wording.
const MessageText kSpanish[] = {
    {"BadSignature", "Firma incorrecta: el fichero \"%s\" no es un archivo válido"},
    {"FileNameNeeded", "\"Archiver\" necesita la propiedad \"FileName\""},
    {"SystemMessage", "Mensaje del sistema"},
    {"AcceptArchiveFailed", "Este archivo no se puede usar"},
    {"EnterCryptKey", "Introduzca la clave de cifrado:"},
    {"EnterDecryptKey", "Introduzca la clave de descifrado:"},
    {"KeyTooShort", "La clave es demasiado corta. Debe tener al menos %d caracteres."},
    {"ConfirmCryptKey", "Confirme la clave:"},
    {"KeyNotConfirmed", "No se pudo confirmar la clave. Introdúzcala de nuevo."},
    {"ArchiveIsReadOnly", "El archivo es de sólo lectura"},
    {"CannotCreateDir", "No se puede crear el directorio"},
    {"Ok", "Aceptar"},
    {"Cancel", "Cancelar"},
    {"Information", "Información"},
    {"Warning", "Advertencia"},
    {"Confirmation", "Confirmación"},
    {"Error", "Error"},
    {"Yes", "&Sí"},
    {"YesToAll", "Sí a &todos"},
    {"No", "&No"},
    {"AFile", "Fichero"},
    {"CanContinue", "¿Desea continuar ?"},
    {"UnknownVersion", "Versión desconocida"},
    {"CannotCreateFile", "No se puede crear %s"},
    {"ArchiverBusy", "El componente %s está ocupado. Cancele la operación en curso e inténtelo de nuevo"},
    {"CouldNotUncompressBlock", "No se pudo descomprimir el bloque"},
    {"NeedExtractPath", "Se necesita una ruta para la extracción (propiedad ExtractPath)"},
    {"BadCRC", "CRC incorrecto: los datos del archivo están dañados"},
    {"BadKey", "No se pudo descifrar el fichero. La clave es incorrecta"},
    {"ReplaceFile", "Reemplazar el fichero :"},
    {"WithFile", "Por el fichero :"},
    {"ConfirmFileOverwrite", "Confirmar reemplazo"},
    {"CouldNotCompressBlock", "No se pudo comprimir el bloque"},
    {"NotEnoughFreeSpaceOn", "No hay espacio libre suficiente en la unidad %s"},
    {"InsertNewDisk", "Inserte un disco nuevo para el segmento n.º %d en la unidad %s"},
    {"SelectNewPlace", "Elija un lugar nuevo para guardar el segmento n.º %d del archivo %s"},
    {"ConfirmFileDeletion", "La unidad %s contiene ficheros. ¿Desea borrarlos ?"},
    {"MaxSegmentSizeTooSmall", "El tamaño máximo de un segmento es demasiado pequeño (propiedad MaxSegmentSize)"},
};

// Russian, with the same key range as the French table. The Cyrillic literals reach QString only
// through the UTF-8 decoding in builtInMessage.
const MessageText kRussian[] = {
    {"BadSignature", "Неверная сигнатура: файл \"%s\" не является архивом"},
    {"FileNameNeeded", "Для \"Archiver\" требуется свойство \"FileName\""},
    {"SystemMessage", "Системное сообщение"},
    {"AcceptArchiveFailed", "Этот архив нельзя использовать"},
    {"EnterCryptKey", "Введите ключ шифрования:"},
    {"EnterDecryptKey", "Введите ключ расшифровки:"},
    {"KeyTooShort", "Ключ слишком короткий. Он должен содержать не менее %d символов."},
    {"ConfirmCryptKey", "Подтвердите ключ:"},
    {"KeyNotConfirmed", "Ключ не подтверждён. Введите его снова."},
    {"ArchiveIsReadOnly", "Архив доступен только для чтения"},
    {"CannotCreateDir", "Не удаётся создать папку"},
    {"Ok", "OK"},
    {"Cancel", "Отмена"},
    {"Information", "Информация"},
    {"Warning", "Предупреждение"},
    {"Confirmation", "Подтверждение"},
    {"Error", "Ошибка"},
    {"Yes", "&Да"},
    {"YesToAll", "Да для &всех"},
    {"No", "&Нет"},
    {"AFile", "Файл"},
    {"CanContinue", "Продолжить ?"},
    {"UnknownVersion", "Неизвестная версия"},
    {"CannotCreateFile", "Не удаётся создать %s"},
    {"ArchiverBusy", "Компонент %s занят. Прервите текущую операцию и повторите попытку"},
    {"CouldNotUncompressBlock", "Не удаётся распаковать блок"},
    {"NeedExtractPath", "Нужен путь для извлечения (свойство ExtractPath)"},
    {"BadCRC", "Неверная CRC: данные архива повреждены"},
    {"BadKey", "Не удаётся расшифровать файл. Неверный ключ"},
    {"ReplaceFile", "Заменить файл :"},
    {"WithFile", "Файлом :"},
    {"ConfirmFileOverwrite", "Подтверждение замены файла"},
    {"CouldNotCompressBlock", "Не удаётся сжать блок"},
    {"NotEnoughFreeSpaceOn", "Недостаточно свободного места на диске %s"},
    {"InsertNewDisk", "Вставьте новый диск для сегмента №%d в дисковод %s"},
    {"SelectNewPlace", "Выберите новое место для сегмента №%d архива %s"},
    {"ConfirmFileDeletion", "На диске %s есть файлы. Удалить их ?"},
    {"MaxSegmentSizeTooSmall", "Слишком маленький максимальный размер сегмента (свойство MaxSegmentSize)"},
};

// Traditional Chinese, with the same key range as the French table. The button texts put the
// marked letter in parentheses, as in "是(&Y)", since the words themselves have no Latin letter to
// mark. A "zh" locale picks this table: languageOfLocale never returns lgChineseGB.
const MessageText kChinese[] = {
    {"BadSignature", "簽名錯誤：檔案 \"%s\" 不是有效的壓縮檔"},
    {"FileNameNeeded", "\"Archiver\" 需要 \"FileName\" 屬性"},
    {"SystemMessage", "系統訊息"},
    {"AcceptArchiveFailed", "此壓縮檔無法使用"},
    {"EnterCryptKey", "請輸入加密金鑰："},
    {"EnterDecryptKey", "請輸入解密金鑰："},
    {"KeyTooShort", "金鑰太短，至少需要 %d 個字元。"},
    {"ConfirmCryptKey", "請確認加密金鑰："},
    {"KeyNotConfirmed", "金鑰無法確認，請重新輸入。"},
    {"ArchiveIsReadOnly", "壓縮檔為唯讀"},
    {"CannotCreateDir", "無法建立資料夾"},
    {"Ok", "確定"},
    {"Cancel", "取消"},
    {"Information", "資訊"},
    {"Warning", "警告"},
    {"Confirmation", "確認"},
    {"Error", "錯誤"},
    {"Yes", "是(&Y)"},
    {"YesToAll", "全部皆是(&A)"},
    {"No", "否(&N)"},
    {"AFile", "檔案"},
    {"CanContinue", "要繼續嗎 ?"},
    {"UnknownVersion", "未知的版本"},
    {"CannotCreateFile", "無法建立 %s"},
    {"ArchiverBusy", "元件 %s 忙碌中，請中止目前的作業後再試一次"},
    {"CouldNotUncompressBlock", "無法解壓縮區塊"},
    {"NeedExtractPath", "需要解壓縮的路徑（ExtractPath 屬性）"},
    {"BadCRC", "CRC 錯誤：壓縮檔中的資料已損毀"},
    {"BadKey", "檔案無法解密，金鑰錯誤"},
    {"ReplaceFile", "取代檔案 :"},
    {"WithFile", "使用檔案 :"},
    {"ConfirmFileOverwrite", "確認覆寫檔案"},
    {"CouldNotCompressBlock", "無法壓縮區塊"},
    {"NotEnoughFreeSpaceOn", "磁碟機 %s 的可用空間不足"},
    {"InsertNewDisk", "請將區段 #%d 的新磁片插入磁碟機 %s"},
    {"SelectNewPlace", "請為區段 #%d 選擇新的存放位置（壓縮檔 %s）"},
    {"ConfirmFileDeletion", "磁碟機 %s 含有檔案，要刪除嗎 ?"},
    {"MaxSegmentSizeTooSmall", "區段的最大大小太小（MaxSegmentSize 屬性）"},
};

// Simplified Chinese, with the same key range as the French table. It is reached only when
// lgChineseGB is asked for explicitly, because locale detection maps every "zh" locale to
// lgChinese.
const MessageText kChineseGB[] = {
    {"BadSignature", "签名错误：文件 \"%s\" 不是有效的压缩包"},
    {"FileNameNeeded", "\"Archiver\" 需要 \"FileName\" 属性"},
    {"SystemMessage", "系统消息"},
    {"AcceptArchiveFailed", "此压缩包无法使用"},
    {"EnterCryptKey", "请输入加密密钥："},
    {"EnterDecryptKey", "请输入解密密钥："},
    {"KeyTooShort", "密钥太短，至少需要 %d 个字符。"},
    {"ConfirmCryptKey", "请确认加密密钥："},
    {"KeyNotConfirmed", "密钥无法确认，请重新输入。"},
    {"ArchiveIsReadOnly", "压缩包为只读"},
    {"CannotCreateDir", "无法创建文件夹"},
    {"Ok", "确定"},
    {"Cancel", "取消"},
    {"Information", "信息"},
    {"Warning", "警告"},
    {"Confirmation", "确认"},
    {"Error", "错误"},
    {"Yes", "是(&Y)"},
    {"YesToAll", "全部是(&A)"},
    {"No", "否(&N)"},
    {"AFile", "文件"},
    {"CanContinue", "是否继续 ?"},
    {"UnknownVersion", "未知版本"},
    {"CannotCreateFile", "无法创建 %s"},
    {"ArchiverBusy", "组件 %s 正忙，请中止当前操作后重试"},
    {"CouldNotUncompressBlock", "无法解压数据块"},
    {"NeedExtractPath", "需要解压路径（ExtractPath 属性）"},
    {"BadCRC", "CRC 错误：压缩包中的数据已损坏"},
    {"BadKey", "文件无法解密，密钥错误"},
    {"ReplaceFile", "替换文件 :"},
    {"WithFile", "使用文件 :"},
    {"ConfirmFileOverwrite", "确认覆盖文件"},
    {"CouldNotCompressBlock", "无法压缩数据块"},
    {"NotEnoughFreeSpaceOn", "驱动器 %s 的可用空间不足"},
    {"InsertNewDisk", "请将分段 #%d 的新磁盘插入驱动器 %s"},
    {"SelectNewPlace", "请为分段 #%d 选择新的存放位置（压缩包 %s）"},
    {"ConfirmFileDeletion", "驱动器 %s 中有文件，是否删除 ?"},
    {"MaxSegmentSizeTooSmall", "分段的最大大小太小（MaxSegmentSize 属性）"},
};

// Danish, with the same key range as the French table.
const MessageText kDanish[] = {
    {"BadSignature", "Forkert signatur: filen \"%s\" er ikke et gyldigt arkiv"},
    {"FileNameNeeded", "\"Archiver\" kræver egenskaben \"FileName\""},
    {"SystemMessage", "Systemmeddelelse"},
    {"AcceptArchiveFailed", "Dette arkiv kan ikke bruges"},
    {"EnterCryptKey", "Indtast krypteringsnøglen:"},
    {"EnterDecryptKey", "Indtast dekrypteringsnøglen:"},
    {"KeyTooShort", "Nøglen er for kort. Den skal have mindst %d tegn."},
    {"ConfirmCryptKey", "Bekræft nøglen:"},
    {"KeyNotConfirmed", "Nøglen kunne ikke bekræftes. Indtast den igen."},
    {"ArchiveIsReadOnly", "Arkivet er skrivebeskyttet"},
    {"CannotCreateDir", "Kan ikke oprette mappen"},
    {"Ok", "OK"},
    {"Cancel", "Annuller"},
    {"Information", "Information"},
    {"Warning", "Advarsel"},
    {"Confirmation", "Bekræftelse"},
    {"Error", "Fejl"},
    {"Yes", "&Ja"},
    {"YesToAll", "Ja til &alle"},
    {"No", "&Nej"},
    {"AFile", "Fil"},
    {"CanContinue", "Vil du fortsætte ?"},
    {"UnknownVersion", "Ukendt version"},
    {"CannotCreateFile", "Kan ikke oprette %s"},
    {"ArchiverBusy", "Komponenten %s er optaget. Afbryd den igangværende handling og prøv igen"},
    {"CouldNotUncompressBlock", "Kunne ikke dekomprimere blokken"},
    {"NeedExtractPath", "Der kræves en sti til udpakningen (egenskaben ExtractPath)"},
    {"BadCRC", "Forkert CRC: data i arkivet er beskadiget"},
    {"BadKey", "Filen kunne ikke dekrypteres. Nøglen er forkert"},
    {"ReplaceFile", "Erstat filen :"},
    {"WithFile", "Med filen :"},
    {"ConfirmFileOverwrite", "Bekræft overskrivning"},
    {"CouldNotCompressBlock", "Kunne ikke komprimere blokken"},
    {"NotEnoughFreeSpaceOn", "Der er ikke nok ledig plads på drev %s"},
    {"InsertNewDisk", "Indsæt en ny disk til segment nr. %d i drev %s"},
    {"SelectNewPlace", "Vælg et nyt sted til segment nr. %d af arkivet %s"},
    {"ConfirmFileDeletion", "Drev %s indeholder filer. Vil du slette dem ?"},
    {"MaxSegmentSizeTooSmall", "Den største segmentstørrelse er for lille (egenskaben MaxSegmentSize)"},
};

// Dutch, with the same key range as the French table.
const MessageText kDutch[] = {
    {"BadSignature", "Onjuiste handtekening: bestand \"%s\" is geen geldig archief"},
    {"FileNameNeeded", "\"Archiver\" heeft de eigenschap \"FileName\" nodig"},
    {"SystemMessage", "Systeembericht"},
    {"AcceptArchiveFailed", "Dit archief kan niet worden gebruikt"},
    {"EnterCryptKey", "Voer de coderingssleutel in:"},
    {"EnterDecryptKey", "Voer de decoderingssleutel in:"},
    {"KeyTooShort", "De sleutel is te kort. Hij moet minstens %d tekens bevatten."},
    {"ConfirmCryptKey", "Bevestig de sleutel:"},
    {"KeyNotConfirmed", "De sleutel kon niet worden bevestigd. Voer hem opnieuw in."},
    {"ArchiveIsReadOnly", "Het archief is alleen-lezen"},
    {"CannotCreateDir", "Kan de map niet maken"},
    {"Ok", "OK"},
    {"Cancel", "Annuleren"},
    {"Information", "Informatie"},
    {"Warning", "Waarschuwing"},
    {"Confirmation", "Bevestiging"},
    {"Error", "Fout"},
    {"Yes", "&Ja"},
    {"YesToAll", "Ja voor &alle"},
    {"No", "&Nee"},
    {"AFile", "Bestand"},
    {"CanContinue", "Wilt u doorgaan ?"},
    {"UnknownVersion", "Onbekende versie"},
    {"CannotCreateFile", "Kan %s niet maken"},
    {"ArchiverBusy", "Component %s is bezig. Breek de huidige bewerking af en probeer het opnieuw"},
    {"CouldNotUncompressBlock", "Kan het blok niet decomprimeren"},
    {"NeedExtractPath", "Er is een pad nodig voor het uitpakken (eigenschap ExtractPath)"},
    {"BadCRC", "Onjuiste CRC: de gegevens in het archief zijn beschadigd"},
    {"BadKey", "Het bestand kon niet worden gedecodeerd. De sleutel is onjuist"},
    {"ReplaceFile", "Bestand vervangen :"},
    {"WithFile", "Door bestand :"},
    {"ConfirmFileOverwrite", "Overschrijven bevestigen"},
    {"CouldNotCompressBlock", "Kan het blok niet comprimeren"},
    {"NotEnoughFreeSpaceOn", "Er is niet genoeg vrije ruimte op station %s"},
    {"InsertNewDisk", "Plaats een nieuwe schijf voor segment nr. %d in station %s"},
    {"SelectNewPlace", "Kies een nieuwe plaats voor segment nr. %d van archief %s"},
    {"ConfirmFileDeletion", "Station %s bevat bestanden. Wilt u ze verwijderen ?"},
    {"MaxSegmentSizeTooSmall", "De maximale grootte van een segment is te klein (eigenschap MaxSegmentSize)"},
};

// Czech, with the same key range as the French table.
const MessageText kCzech[] = {
    {"BadSignature", "Chybný podpis: soubor \"%s\" není platný archiv"},
    {"FileNameNeeded", "\"Archiver\" potřebuje vlastnost \"FileName\""},
    {"SystemMessage", "Systémová zpráva"},
    {"AcceptArchiveFailed", "Tento archiv nelze použít"},
    {"EnterCryptKey", "Zadejte šifrovací klíč:"},
    {"EnterDecryptKey", "Zadejte dešifrovací klíč:"},
    {"KeyTooShort", "Klíč je příliš krátký. Musí mít alespoň %d znaků."},
    {"ConfirmCryptKey", "Potvrďte klíč:"},
    {"KeyNotConfirmed", "Klíč nelze potvrdit. Zadejte jej znovu."},
    {"ArchiveIsReadOnly", "Archiv je jen pro čtení"},
    {"CannotCreateDir", "Nelze vytvořit složku"},
    {"Ok", "OK"},
    {"Cancel", "Storno"},
    {"Information", "Informace"},
    {"Warning", "Upozornění"},
    {"Confirmation", "Potvrzení"},
    {"Error", "Chyba"},
    {"Yes", "&Ano"},
    {"YesToAll", "Ano &všem"},
    {"No", "&Ne"},
    {"AFile", "Soubor"},
    {"CanContinue", "Chcete pokračovat ?"},
    {"UnknownVersion", "Neznámá verze"},
    {"CannotCreateFile", "Nelze vytvořit %s"},
    {"ArchiverBusy", "Komponenta %s je zaneprázdněna. Přerušte probíhající operaci a zkuste to znovu"},
    {"CouldNotUncompressBlock", "Blok nelze rozbalit"},
    {"NeedExtractPath", "Je potřeba cesta pro rozbalení (vlastnost ExtractPath)"},
    {"BadCRC", "Chybné CRC: data v archivu jsou poškozena"},
    {"BadKey", "Soubor nelze dešifrovat. Klíč je chybný"},
    {"ReplaceFile", "Nahradit soubor :"},
    {"WithFile", "Souborem :"},
    {"ConfirmFileOverwrite", "Potvrzení přepsání souboru"},
    {"CouldNotCompressBlock", "Blok nelze zkomprimovat"},
    {"NotEnoughFreeSpaceOn", "Na jednotce %s není dost volného místa"},
    {"InsertNewDisk", "Vložte nový disk pro segment č. %d do jednotky %s"},
    {"SelectNewPlace", "Vyberte nové místo pro segment č. %d archivu %s"},
    {"ConfirmFileDeletion", "Jednotka %s obsahuje soubory. Chcete je smazat ?"},
    {"MaxSegmentSizeTooSmall", "Maximální velikost segmentu je příliš malá (vlastnost MaxSegmentSize)"},
};

// Builds the view from a reference to the array, so N is deduced from the array itself. The count
// therefore follows any entry added or removed, with no separate size constant to keep in step.
template <std::size_t N>
MessageTable tableOf(const MessageText (&texts)[N])
{
    // The pointer is to the first entry of a static array, so the returned view never dangles.
    return {texts, int(N)};
}

// Linear scan that compares keys with strcmp. Matching is exact and case-sensitive ("badcrc" finds
// nothing), and with a duplicated key the first entry wins. The tables are small, so a scan per
// lookup costs little.
const char *find(const MessageTable &table, const char *key)
{
    // A table whose count is 0 skips the loop and yields nullptr.
    for (int i = 0; i < table.count; ++i)
        if (std::strcmp(table.texts[i].key, key) == 0)
            return table.texts[i].text;
    // A missing key gives nullptr rather than an empty text, so builtInMessage can tell "not
    // translated" apart and try the English table next.
    return nullptr;
}

} // namespace

// Maps a language to its table. Only lgAutomatic needs work before a table is chosen.
MessageTable messageTable(TLanguage language)
{
    // Each case returns a view of one static array; only lgEnglish leaves the switch by break.
    switch (language) {
    case lgAutomatic:
        // The recursion goes at most one level deep: automaticLanguage returns only lgEnglish or a
        // language from the code list in languageOfLocale, never lgAutomatic.
        return messageTable(automaticLanguage());
    case lgPortuguese:
        return tableOf(kPortuguese);
    case lgFrench:
        return tableOf(kFrench);
    case lgGerman:
        return tableOf(kGerman);
    case lgItalian:
        return tableOf(kItalian);
    case lgSpanish:
        return tableOf(kSpanish);
    case lgRussian:
        return tableOf(kRussian);
    case lgChinese:
        return tableOf(kChinese);
    // Only an explicit choice reaches this table; automatic detection turns "zh" into lgChinese.
    case lgChineseGB:
        return tableOf(kChineseGB);
    case lgDanish:
        return tableOf(kDanish);
    case lgDutch:
        return tableOf(kDutch);
    case lgCzech:
        return tableOf(kCzech);
    case lgEnglish:
        // lgEnglish, and any value not listed in the switch, falls through to the English table
        // below.
        break;
    }
    // English is also the table every other language falls back on for keys it lacks.
    return tableOf(kEnglish);
}

// Two-stage lookup. For example, with lgFrench and "ReadError" the French table has no such key,
// so the English "Read error in archive %s: it is truncated or damaged" is returned with its %s
// still unfilled. With lgAutomatic and LANG=de_DE.UTF-8, "BadCRC" returns the German text.
QString builtInMessage(TLanguage language, const char *key)
{
    // messageTable resolves lgAutomatic here, so the environment is read again on each call.
    const char *text = find(messageTable(language), key);
    // The second lookup repeats the English search when the chosen language is already English.
    // That costs a scan but gives the same result.
    if (!text)
        text = find(tableOf(kEnglish), key);
    // A key in neither table gives an empty QString, not a null pointer, so callers can format the
    // result without a check. The bytes are decoded as UTF-8, which the accented, Cyrillic and Han
    // literals above depend on.
    return text ? QString::fromUtf8(text) : QString();
}

// Turns a POSIX locale name into a TLanguage by its language code alone. The territory, encoding
// and modifier are ignored, so "pt_BR.UTF-8" and "pt_PT" both give lgPortuguese.
TLanguage languageOfLocale(const QString &locale)
{
    // "pt_BR.UTF-8", "de_DE@euro", "C", "POSIX": the letters before "_", "." or "@".
    QString code;
    // An empty locale leaves the code empty, which matches no entry and ends in English.
    for (QChar c : locale) {
        // Stops at the first character that is not a letter: "_", ".", "@", a digit or a hyphen.
        // For "de_DE@euro" the code is "de". QChar::isLetter also accepts non-ASCII letters; such
        // codes simply match nothing.
        if (!c.isLetter())
            break;
        // Lowercased so that "DE_de" or "FR" still match. "C" becomes "c" and "POSIX" becomes
        // "posix", neither of which is in the list.
        code += c.toLower();
    }
    // Two-letter codes only. A three-letter code, or a full name such as "french", falls through
    // to English, and "zh" maps to lgChinese only, never lgChineseGB.
    static const struct {
        // Compared against the lowercased letters, so each entry must be written in lowercase to
        // ever match.
        const char *code;
        // The language that a matching code selects.
        TLanguage language;
    } kCodes[] = {
        {"pt", lgPortuguese}, {"fr", lgFrench},  {"de", lgGerman}, {"it", lgItalian}, {"es", lgSpanish},
        {"ru", lgRussian},    {"zh", lgChinese}, {"da", lgDanish}, {"nl", lgDutch},   {"cs", lgCzech},
    };
    // A linear scan of the short list; the first matching code wins.
    for (const auto &c : kCodes)
        if (code == QLatin1String(c.code))
            return c.language;
    // Unknown or empty codes give English, so the result is never lgAutomatic. messageTable
    // depends on this to end its recursion.
    return lgEnglish;
}

// Picks the language of the process from its environment. It is called again for every lgAutomatic
// lookup, so a change to these variables takes effect on the next message.
TLanguage automaticLanguage()
{
    // The usual precedence of the POSIX locale variables: LC_ALL overrides LC_MESSAGES, which
    // overrides LANG.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // qEnvironmentVariable gives an empty string both for an unset variable and for one set to
        // "", so either kind is skipped.
        const QString value = qEnvironmentVariable(name);
        // The first non-empty variable decides, even when it maps to English. With LC_ALL=C and
        // LANG=de_DE.UTF-8 the result is lgEnglish, because "c" matches no code and LANG is never
        // read.
        if (!value.isEmpty())
            return languageOfLocale(value);
    }
    // None of the three variables is set, or all are empty: English.
    return lgEnglish;
}

} // namespace orvo
