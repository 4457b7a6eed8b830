#include "soapmessages.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString SoapNs = u"http://www.w3.org/2003/05/soap-envelope"_s;
const QString AddressingNs = u"http://schemas.xmlsoap.org/ws/2004/08/addressing"_s;
const QString WsmanNs = u"http://schemas.dmtf.org/wbem/wsman/1/wsman.xsd"_s;
const QString FaultNs = u"http://schemas.microsoft.com/wbem/wsman/1/wsmanfault"_s;

void mustUnderstand(QXmlStreamWriter& xml)
{
    xml.writeAttribute(SoapNs, u"mustUnderstand"_s, u"true"_s);
}
} // namespace

QByteArray shutdownEnvelope(const QUrl& endpoint, int flags, const QString& messageId)
{
    const QString resource = QString::fromLatin1(Win32OperatingSystemUri);
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    xml.writeNamespace(SoapNs, u"s"_s);
    xml.writeNamespace(AddressingNs, u"a"_s);
    xml.writeNamespace(WsmanNs, u"w"_s);
    xml.writeStartElement(SoapNs, u"Envelope"_s);

    xml.writeStartElement(SoapNs, u"Header"_s);
    xml.writeTextElement(AddressingNs, u"To"_s, endpoint.toString(QUrl::FullyEncoded));
    xml.writeStartElement(WsmanNs, u"ResourceURI"_s);
    mustUnderstand(xml);
    xml.writeCharacters(resource);
    xml.writeEndElement();
    xml.writeStartElement(AddressingNs, u"ReplyTo"_s);
    xml.writeStartElement(AddressingNs, u"Address"_s);
    mustUnderstand(xml);
    xml.writeCharacters(u"http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous"_s);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(AddressingNs, u"Action"_s);
    mustUnderstand(xml);
    xml.writeCharacters(resource + u"/Win32Shutdown"_s);
    xml.writeEndElement();
    xml.writeStartElement(WsmanNs, u"MaxEnvelopeSize"_s);
    mustUnderstand(xml);
    xml.writeCharacters(u"153600"_s);
    xml.writeEndElement();
    xml.writeTextElement(AddressingNs, u"MessageID"_s, u"uuid:"_s + messageId);
    xml.writeTextElement(WsmanNs, u"OperationTimeout"_s, u"PT60S"_s);
    xml.writeEndElement(); // Header

    xml.writeStartElement(SoapNs, u"Body"_s);
    xml.writeNamespace(resource, u"p"_s);
    xml.writeStartElement(resource, u"Win32Shutdown_INPUT"_s);
    xml.writeTextElement(resource, u"Flags"_s, QString::number(flags));
    xml.writeTextElement(resource, u"Reserved"_s, u"0"_s);
    xml.writeEndElement();
    xml.writeEndElement(); // Body

    xml.writeEndElement(); // Envelope
    xml.writeEndDocument();
    return body;
}

ShutdownAnswer parseShutdownAnswer(const QByteArray& body)
{
    ShutdownAnswer answer;
    QXmlStreamReader xml(body);
    bool inOutput = false;
    bool inFault = false;
    bool haveReturnValue = false;
    bool haveFault = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == "Win32Shutdown_OUTPUT"_L1) {
            inOutput = true;
        } else if (inOutput && name == "ReturnValue"_L1) {
            bool ok = false;
            answer.returnValue = xml.readElementText().trimmed().toUInt(&ok);
            haveReturnValue = ok;
        } else if (name == "Fault"_L1 && xml.namespaceUri() == SoapNs) {
            inFault = haveFault = true;
        } else if (inFault && name == "Text"_L1 && answer.faultText.isEmpty()) {
            answer.faultText = xml.readElementText().simplified();
        } else if (inFault && name == "WSManFault"_L1 && xml.namespaceUri() == FaultNs && !answer.faultCode) {
            answer.faultCode = xml.attributes().value(u"Code"_s).toUInt();
        }
    }
    if (xml.hasError())
        return {};
    if (haveFault)
        answer.kind = ShutdownAnswer::Kind::Fault;
    else if (haveReturnValue)
        answer.kind = ShutdownAnswer::Kind::ReturnValue;
    return answer;
}
